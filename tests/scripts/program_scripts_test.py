#!/usr/bin/env python3
"""Tests of the scripts that run the real program: each case runs the real script (its private
Xvfb, the real pemu) against the receiver simulator. Run inside scripts/in-netns.

scripts/run's verdict: the run says "pemu projects to" and ends with 0 only when pemu's log
shows that the receiver acknowledged a picture, and fails with the reason otherwise, against
the simulator the script starts itself, or one started here that stands for a real receiver
with a login code of its own (--receiver).

scripts/screenshots: a picture of a window the program could not draw (pemu copied without
its skin) is refused, and the folder of the README's pictures is left as it was.

usage: program_scripts_test.py SCRIPTS_DIR BIN_DIR [TestCase.test_name ...]
"""
import glob
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

SCRIPTS = None
BIN = None

# Bound of one run: pemu's start, the hand-off 3 s later, at most 20 s for the verdict, the
# seconds shown and the exit.
RUN_TIMEOUT_S = 60
# pemu's start, the first picture's 20 s of tries and the exit.
SCREENSHOTS_TIMEOUT_S = 90


def run_script(args, out):
    env = dict(os.environ)
    env.pop("DISPLAY", None)  # the script's own Xvfb
    env.update(PEMU_RUN_NO_BUILD="1", PEMU_RUN_BIN=BIN, PEMU_RUN_OUT=out)
    done = subprocess.run([os.path.join(SCRIPTS, "run")] + args + ["--seconds", "1"], env=env,
                          capture_output=True, text=True, timeout=RUN_TIMEOUT_S)
    return done.returncode, done.stdout, done.stderr


class Receiver:
    """The simulator on a loopback address of its own, asking for `code`."""

    def __init__(self, code):
        self.address = f"127.0.{random.randint(20, 219)}.{random.randint(2, 251)}"
        self.log = tempfile.TemporaryFile(mode="w+")
        self.process = subprocess.Popen(
            [os.path.join(BIN, "receiver-sim"), "--bind", self.address, "--image",
             "--sender-id", "--discovery", "1047,1048,1049", "--quiet", "--screen", "1280x720",
             "--codings", "2,4,7", "--login-code", code], stderr=self.log)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            self.log.seek(0)
            if "receiver-sim: running" in self.log.read():
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        self.close()
        raise RuntimeError("the receiver simulator did not start")

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.log.close()


class RunVerdictTest(unittest.TestCase):
    def setUp(self):
        self.out = tempfile.mkdtemp(prefix="run-test-")

    def assertFailsWith(self, args, reason):
        rc, stdout, stderr = run_script(args, self.out)
        self.assertNotEqual(rc, 0, stdout + stderr)
        self.assertNotIn("pemu projects to", stdout)
        self.assertIn(reason, stderr)
        # What pemu logged is kept for the user.
        self.assertTrue(os.listdir(os.path.join(self.out, "pemu_logs")))

    def test_a_wrong_code_for_the_simulator_fails(self):
        self.assertFailsWith(["--code", "1234"], "refused the login code 1234")

    def test_a_receiver_with_another_code(self):
        # A receiver the run does not start: only pemu's log can say whether it shows a picture.
        receiver = Receiver("4711")
        try:
            cases = [
                ([], "asks for a login code"),
                (["--code", "6049"], "refused the login code 6049"),
            ]
            for args, reason in cases:
                with self.subTest(args=args):
                    self.assertFailsWith(["--receiver", receiver.address] + args, reason)
            rc, stdout, stderr = run_script(
                ["--receiver", receiver.address, "--code", "4711"], self.out)
            self.assertEqual(rc, 0, stdout + stderr)
            self.assertIn(f"run: pemu projects to {receiver.address}", stdout)
        finally:
            receiver.close()

    def test_a_code_that_is_no_login_code_is_refused_at_once(self):
        for code in ["123", "12345", "12a4", ""]:
            with self.subTest(code=code):
                rc, stdout, stderr = run_script(["--code", code], self.out)
                self.assertEqual(rc, 2, stdout + stderr)
                self.assertIn("four digits", stderr)


class ScreenshotsTest(unittest.TestCase):
    def test_a_window_without_its_skin_is_refused_and_the_pictures_stay(self):
        with tempfile.TemporaryDirectory() as work:
            # The programs the script runs, without the skin beside them.
            programs = os.path.join(work, "bin")
            os.mkdir(programs)
            for name in ["pemu", "receiver-sim", "screen-grab", "run-judge"]:
                shutil.copy2(os.path.join(BIN, name), programs)
            for library in glob.glob(os.path.join(BIN, "*.so")):
                shutil.copy2(library, programs)
            # The pictures a user already has.
            out = os.path.join(work, "docs")
            os.mkdir(out)
            kept = {"search_page.png": b"the search page before",
                    "main_window_two.png": b"two tiles before"}
            for name, content in kept.items():
                with open(os.path.join(out, name), "wb") as f:
                    f.write(content)

            env = dict(os.environ)
            env.pop("DISPLAY", None)
            env.update(PEMU_RUN_NO_BUILD="1", PEMU_RUN_BIN=programs)
            done = subprocess.run([os.path.join(SCRIPTS, "screenshots"), "--out", out], env=env,
                                  capture_output=True, text=True,
                                  timeout=SCREENSHOTS_TIMEOUT_S)

            self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
            self.assertIn("refused search_page.png", done.stderr)
            self.assertIn("is left as it was", done.stderr)
            self.assertEqual(sorted(os.listdir(out)), sorted(kept))
            for name, content in kept.items():
                with open(os.path.join(out, name), "rb") as f:
                    self.assertEqual(f.read(), content, name)


if __name__ == "__main__":
    SCRIPTS = sys.argv[1]
    BIN = sys.argv[2]
    if not os.environ.get("PEMU_NETNS"):
        sys.exit("program_scripts_test.py: run it inside scripts/in-netns (it starts pemu)")
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
