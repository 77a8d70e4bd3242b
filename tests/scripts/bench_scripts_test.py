#!/usr/bin/env python3
"""Tests of the benchmark scripts bench/compare and bench/pemu_at_rest. Run inside
scripts/in-netns.

CompareTablesTest: compare against stand-in programs that print fixed JSON rows (the fields
each benchmark gives, or only those it gave before the several-receiver, first-picture,
conversion and typing measures): the tables it computes from them, a "-" for each field a
program does not give, and --display handed to every program that looks at a screen.

DisplayTest: compare and pemu_at_rest on an Xvfb the test starts, with the real programs:
they run on the display given, and one that cannot be opened gives no figures (a "-", or
pemu_at_rest's error) instead of a private Xvfb of their own.

usage: bench_scripts_test.py BENCH_DIR BIN_DIR [TestCase.test_name ...]
"""
import json
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

BENCH = None
BIN = None

# The stand-in benchmarks. Each appends its arguments to calls.txt in its folder. The
# first-picture figures of successive static starts are taken in turn from FIRST (None:
# no picture within the 5 s), the JPEG ones fail at once. With STUB_BEFORE set they give
# only the fields that mirror_bench gave before the new measures, and refuse their switches.
MIRROR_BENCH = textwrap.dedent("""\
    import json, os, sys
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "calls.txt"), "a") as f:
        f.write("mirror_bench " + " ".join(sys.argv[1:]) + "\\n")
    args = dict(zip(sys.argv[1::2], sys.argv[2::2]))
    before = bool(os.environ.get("STUB_BEFORE"))
    if before and "--slow-receiver-fps" in args:
        sys.exit("mirror_bench: unknown switch --slow-receiver-fps")
    coding, scene = args["--coding"], args["--scene"]
    n = int(args.get("--receivers", "1"))
    FPS = {1: 60.0, 2: 60.0, 4: 59.0, 8: 30.0}
    CPU = {1: 500.0, 2: 600.0, 4: 700.0, 8: 1000.0}
    FIRST = {"raw": [16, 14, 20, 15, 18], "h264": [80, 120, 95, 150, None]}
    row = {"coding": coding, "scene": scene, "fps": FPS[n], "cpu_ms_per_frame": 4.2,
           "cpu_ms_per_second": CPU[n], "receivers": n,
           "p50_ms_fps_by_receiver": "[" + ",".join(f"12/{FPS[n]:.1f}" for _ in range(n)) + "]"}
    if not before:
        row["fps_by_receiver"] = [FPS[n]] * n
        row["slow_receiver_fps"] = None
    if "--slow-receiver-fps" in args:
        row["fps_by_receiver"] = [58.0, 57.0, 56.0, 10.0]
        row["slow_receiver_fps"] = float(args["--slow-receiver-fps"])
    if scene == "typing" and coding == "h264" and not before:
        row.update(h264_floor_ms=3.9, h264_floor_ratio=1.077)
    if scene == "static":
        if coding == "jpeg":
            sys.exit("mirror_bench: the receiver simulator failed")
        count = os.path.join(here, "starts_" + coding)
        i = int(open(count).read()) if os.path.exists(count) else 0
        open(count, "w").write(str(i + 1))
        first = FIRST[coding][i % 5]
        row["first_picture_ms"] = first
        row["first_picture_cpu_ms"] = None if first is None else first * 0.8
    print(json.dumps(row))
""")

# Google Benchmark's JSON report: the whole-frame case of ours with repetitions (its median
# differs from its mean), the rest with one run each, in ns and us.
IMAGE_ENCODE_BENCH = textwrap.dedent("""\
    import json, os, sys
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "calls.txt"), "a") as f:
        f.write("image_encode_bench " + " ".join(sys.argv[1:]) + "\\n")
    if os.environ.get("STUB_BEFORE"):
        sys.exit("Failed to match any benchmarks against regex: BgraToI420")
    def run(name, cpu, unit="ns", **more):
        return dict(name=name, run_name=name, run_type="iteration", cpu_time=cpu,
                    real_time=cpu, time_unit=unit, **more)
    ours = "BM_BgraToI420_Ours_Full"
    print(json.dumps({"context": {}, "benchmarks": [
        run(ours, 1500000.0), run(ours, 1400000.0), run(ours, 1600000.0),
        dict(run(ours, 1700000.0), name=ours + "_mean", run_type="aggregate",
             aggregate_name="mean"),
        dict(run(ours, 1400000.0), name=ours + "_median", run_type="aggregate",
             aggregate_name="median"),
        run("BM_BgraToI420_Libyuv_Full", 700.0, "us"),
        run("BM_BgraToI420_Ours_Changed", 80000.0),
        run("BM_BgraToI420_Libyuv_Changed", 100000.0),
    ]}, indent=2))
""")


def make_stand_ins(folder):
    for name, text in (("mirror_bench", MIRROR_BENCH), ("image_encode_bench", IMAGE_ENCODE_BENCH)):
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write(f"#!{sys.executable}\n" + text)
        os.chmod(path, 0o755)


def compare(args, env=None, timeout=60):
    done = subprocess.run([sys.executable, os.path.join(BENCH, "compare")] + args,
                          capture_output=True, text=True, timeout=timeout,
                          env=dict(os.environ, **(env or {})))
    return done.returncode, done.stdout, done.stderr


class CompareTablesTest(unittest.TestCase):
    def setUp(self):
        self.bin = tempfile.TemporaryDirectory(prefix="compare-test-")
        make_stand_ins(self.bin.name)

    def tearDown(self):
        self.bin.cleanup()

    def run_compare(self, before=False):
        rc, out, err = compare(["--bin", self.bin.name, "--display", ":42", "--first-runs", "5",
                                "--sections", "receivers,first,conversion,typing"],
                               {"STUB_BEFORE": "1"} if before else {})
        self.assertEqual(rc, 0, out + err)
        with open(os.path.join(self.bin.name, "calls.txt")) as f:
            return out, f.read().splitlines()

    def assertRows(self, out, rows):
        lines = out.splitlines()
        for row in rows:
            self.assertIn(row, lines, "\n" + out)

    def test_the_new_tables_from_the_programs_rows(self):
        out, calls = self.run_compare()
        self.assertRows(out, [
            "| 1 receiver | 60.0 | 500.0 | 1.00x | [60.0] |",
            "| 2 receivers | 60.0 | 600.0 | 1.20x | [60.0,60.0] |",
            "| 4 receivers | 59.0 | 700.0 | 1.40x | [59.0,59.0,59.0,59.0] |",
            "| 8 receivers | 30.0 | 1000.0 | 2.00x | [30.0,30.0,30.0,30.0,30.0,30.0,30.0,30.0] |",
            # The slowed one, the lowest of the other three, that against the 4 unslowed.
            "| 4 receivers, one slowed to 10 fps | 10.0 | 56.0 | 0.95x |",
            # Five starts each: median, slowest, over 100 ms, CPU; a start without a
            # picture is the slowest; a coding whose runs fail has no figures.
            "| raw (LZO) | 16 | 20 | 0 of 5 | 13 |",
            "| JPEG | - | - | - | - |",
            "| H.264 | 120 | none in 5 s | 3 of 5 | 96 |",
            # The median of repetitions; ns and us alike in ms.
            "| whole frame | 1.400 | 0.700 | 0.50x |",
            "| typing: changed areas into the kept picture | 0.080 | 0.100 | 1.25x |",
            "| H.264 typing | 4.20 | 3.90 | 1.08x |",
        ])
        self.assertNotIn("| coding | scene |", out, "a section not asked for ran")
        self.assertNotIn("pemu at rest", out, "a section not asked for ran")
        screens = [c for c in calls if c.startswith("mirror_bench")]
        # JPEG's starts stop after three failures in a row.
        self.assertEqual(len(screens), 3 + 4 + 1 + 5 + 3 + 5 + 1, "\n".join(calls))
        for call in screens:
            self.assertIn("--display :42", call)
        self.assertIn("--slow-receiver-fps 10", " ".join(calls))
        self.assertIn("image_encode_bench --benchmark_filter=BgraToI420 "
                      "--benchmark_format=json", calls)

    def test_fields_a_program_does_not_give_print_a_dash(self):
        out, _ = self.run_compare(before=True)
        self.assertRows(out, [
            # Each receiver's fps from the latency and fps pairs given before.
            "| 4 receivers | 59.0 | 700.0 | 1.40x | [59.0,59.0,59.0,59.0] |",
            "| 4 receivers, one slowed to 10 fps | - | - | - |",
            "| whole frame | - | - | - |",
            "| typing: changed areas into the kept picture | - | - | - |",
            "| H.264 typing | 4.20 | - | - |",
        ])

    def test_unknown_sections_are_refused(self):
        rc, out, err = compare(["--bin", self.bin.name, "--sections", "first,speed"])
        self.assertEqual(rc, 2, out + err)
        self.assertIn("unknown sections speed", err)
        self.assertFalse(os.path.exists(os.path.join(self.bin.name, "calls.txt")),
                         "a program ran")


class Xvfb:
    def __init__(self, size):
        r, w = os.pipe()
        # -noreset: a server that resets when its last client leaves leaves
        # the next connection unanswered for good when it comes mid-reset.
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", size,
                                         "-nolisten", "tcp", "-noreset"], pass_fds=[w],
                                        stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            self.display = ":" + f.readline().strip()

    def close(self):
        self.process.terminate()
        self.process.wait(10)


def unused_display():
    n = 200
    while os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
        n += 1
    return f":{n}"


class DisplayTest(unittest.TestCase):
    def setUp(self):
        self.xvfb = Xvfb("640x480x24")
        self.assertNotEqual(self.xvfb.display, ":", "Xvfb did not start")

    def tearDown(self):
        self.xvfb.close()

    def test_compare_runs_on_the_display_given(self):
        for display, has_figures in ((self.xvfb.display, True), (unused_display(), False)):
            with self.subTest(display=display):
                rc, out, err = compare(["--bin", BIN, "--display", display, "--sections",
                                        "typing", "--size", "320x240", "--seconds", "1"],
                                       timeout=120)
                self.assertEqual(rc, 0, out + err)
                row = [l for l in out.splitlines() if l.startswith("| H.264 typing |")]
                self.assertEqual(len(row), 1, out)
                cpu = row[0].split("|")[2].strip()
                self.assertEqual(cpu != "-", has_figures, out + err)

    def test_pemu_at_rest_runs_on_the_display_given(self):
        args = [sys.executable, os.path.join(BENCH, "pemu_at_rest"), "--bin", BIN,
                "--seconds", "1", "--settle", "1.5"]
        done = subprocess.run(args + ["--display", self.xvfb.display], capture_output=True,
                              text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        rest = json.loads(done.stdout.splitlines()[-1])
        for phase in ("search", "mirror"):
            self.assertGreater(rest[phase]["rss_mb"], 0, done.stdout)
        missing = unused_display()
        done = subprocess.run(args + ["--display", missing], capture_output=True, text=True,
                              timeout=120)
        self.assertNotEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("pemu ended at its start", done.stderr)
        self.assertIn(missing, done.stderr)


if __name__ == "__main__":
    BENCH, BIN = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
