#!/usr/bin/env python3
"""Tests of scripts/fuzz, on a build folder made for each case (its list of fuzz targets).

FuzzOptionsTest: what the script refuses, before it builds or runs anything.
FuzzLongRunTest: a short long run (PEMU_FUZZ_SECONDS) of two targets that are the small
fuzz_probe on corpora of a scratch git repository: what one found is merged into its corpus
and shown as new in git status; the other crashes on a planted input, which fails the run,
is named as the reproducer and is not merged; Ctrl-C ends a run early and still merges.

usage: fuzz_script_test.py FUZZ_SCRIPT FUZZ_PROBE [TestCase.test_name ...]
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

SCRIPT = None
PROBE = None

# The input on which fuzz_probe stops as a crash.
PLANTED_CRASH = b"a planted crash of the fuzz script's test"


def make_build(folder, targets):
    """A build folder whose list names `targets`: {name: (fuzzer, corpus)}."""
    listing = os.path.join(folder, "fuzz-targets")
    os.makedirs(listing)
    for name, (fuzzer, corpus) in targets.items():
        with open(os.path.join(listing, name), "w") as f:
            f.write(f"{fuzzer}\n{corpus}\n64\n\n")


def fuzz_env(build, **env_extra):
    env = dict(os.environ)
    env.pop("PEMU_FUZZ_SECONDS", None)
    env.pop("PEMU_FUZZ_JOBS", None)
    env.update(PEMU_FUZZ_BUILD=build, PEMU_FUZZ_NO_BUILD="1", **env_extra)
    return env


def run_fuzz(args, build, timeout, **env_extra):
    return subprocess.run([SCRIPT] + args, env=fuzz_env(build, **env_extra),
                          capture_output=True, text=True, timeout=timeout)


def files(folder):
    return sorted(os.listdir(folder))


def read(path):
    with open(path, "rb") as f:
        return f.read()


class FuzzOptionsTest(unittest.TestCase):
    def setUp(self):
        self.build = tempfile.mkdtemp(prefix="fuzz-options-")
        self.addCleanup(shutil.rmtree, self.build)
        make_build(self.build, {"probe": ("/nonexistent/probe", "/nonexistent/corpus")})

    def test_refused_options_stop_before_anything_runs(self):
        rows = [
            (["--minutes"], {}, "--minutes needs a whole number above 0"),
            (["--minutes", "0"], {}, "--minutes needs a whole number above 0"),
            (["--minutes", "1.5"], {}, "--minutes needs a whole number above 0"),
            (["--minutes", "-3"], {}, "--minutes needs a whole number above 0"),
            (["--minutes", "probe"], {}, "--minutes needs a whole number above 0"),
            (["--long", "0"], {}, "--long needs a whole number above 0"),
            (["--jobs", "0", "--minutes", "1"], {}, "--jobs needs a whole number above 0"),
            (["--minutes", "1", "--jobs"], {}, "--jobs needs a whole number above 0"),
            (["--seconds", "5"], {}, "unknown option --seconds"),
            (["--minutes", "1", "nosuch"], {}, "no fuzz target nosuch; the targets: probe"),
            (["--minutes", "1", "probe", "../probe"], {}, "no fuzz target ../probe"),
            (["nosuch"], {}, "no fuzz target nosuch"),  # the CI mode checks the names too
            (["--minutes", "1"], {"PEMU_FUZZ_JOBS": "many"}, "PEMU_FUZZ_JOBS"),
        ]
        for args, env, message in rows:
            with self.subTest(args=args, env=env):
                done = run_fuzz(args, self.build, 30, **env)
                self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
                self.assertIn(message, done.stderr)
                self.assertEqual(files(self.build), ["fuzz-targets"])  # nothing ran


class FuzzLongRunTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="fuzz-long-")
        self.addCleanup(shutil.rmtree, self.root)
        self.repo = os.path.join(self.root, "repo")
        self.corpus = {name: os.path.join(self.repo, name) for name in ("finds", "crashes")}
        for folder in self.corpus.values():
            os.makedirs(folder)
            with open(os.path.join(folder, "seed"), "wb") as f:
                f.write(b"A")
        with open(os.path.join(self.corpus["crashes"], "planted"), "wb") as f:
            f.write(PLANTED_CRASH)
        git = ["git", "-C", self.repo, "-c", "user.name=test", "-c", "user.email=test@localhost"]
        for args in (["init", "-q"], ["add", "."], ["commit", "-q", "-m", "seeds"]):
            subprocess.run(git + args, check=True, capture_output=True)
        self.build = os.path.join(self.root, "build")
        make_build(self.build, {name: (PROBE, folder) for name, folder in self.corpus.items()})

    def test_what_a_run_finds_is_merged_and_a_crash_is_not(self):
        done = run_fuzz(["--minutes", "1", "--jobs", "2", "finds", "crashes"], self.build, 100,
                        PEMU_FUZZ_SECONDS="3")
        out = done.stdout + done.stderr
        self.assertEqual(done.returncode, 1, out)

        # The run that found inputs: merged, counted, and new in git status.
        added = re.search(r"^finds: (\d+) new corpus entries", done.stdout, re.M)
        self.assertIsNotNone(added, out)
        added = int(added.group(1))
        self.assertGreater(added, 0, out)
        found = files(self.corpus["finds"])
        self.assertIn("seed", found)
        self.assertEqual(len(found), 1 + added, out)
        status = re.findall(r"^\?\? finds/(\S+)$", done.stdout, re.M)
        self.assertEqual(sorted(status), sorted(set(found) - {"seed"}), out)
        self.assertTrue(
            any(read(os.path.join(self.corpus["finds"], n)).startswith(b"P") for n in found), out)

        # The crashed run: its reproducer named, the corpus as committed.
        reproducer = re.search(r"^reproducer: (\S+)$", done.stdout, re.M)
        self.assertIsNotNone(reproducer, out)
        self.assertEqual(read(reproducer.group(1)), PLANTED_CRASH)
        self.assertIn("crashes: not merged", done.stdout)
        self.assertEqual(files(self.corpus["crashes"]), ["planted", "seed"])
        self.assertNotIn("crashes/", "".join(re.findall(r"^\?\? .*$", done.stdout, re.M)))

    def test_ctrl_c_ends_the_runs_and_merges_what_they_found(self):
        # In a session of its own, as in a terminal: Ctrl-C reaches the script and its fuzzers.
        script = subprocess.Popen([SCRIPT, "--minutes", "10", "--jobs", "1", "finds", "crashes"],
                                  env=fuzz_env(self.build), stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True, start_new_session=True)
        try:
            log = os.path.join(self.build, "fuzz-long", "finds", "log")
            deadline = time.monotonic() + 60
            while not (os.path.exists(log) and b"NEW " in read(log)):
                self.assertLess(time.monotonic(), deadline, "the fuzzer found nothing")
                time.sleep(0.1)
            os.killpg(script.pid, signal.SIGINT)
            out, _ = script.communicate(timeout=60)
        finally:
            if script.poll() is None:
                os.killpg(script.pid, signal.SIGKILL)
                script.wait()
        self.assertEqual(script.returncode, 130, out)
        self.assertIn("interrupted, no fault", out)
        added = re.search(r"^finds: (\d+) new corpus entries", out, re.M)
        self.assertIsNotNone(added, out)
        self.assertGreater(int(added.group(1)), 0, out)
        self.assertEqual(len(files(self.corpus["finds"])), 1 + int(added.group(1)), out)
        self.assertIn("crashes: not run (interrupted)", out)
        self.assertEqual(files(self.corpus["crashes"]), ["planted", "seed"])


if __name__ == "__main__":
    SCRIPT = sys.argv[1]
    PROBE = sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
