#!/usr/bin/env python3
"""Tests of scripts/check-includes on small trees made for each case.

usage: check_includes_test.py SCRIPT [TestCase.test_name ...]
"""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None

# A tree that keeps every rule: each layer includes from below, the
# interface reads the resources and the settings, the application's rooms
# include one another one way (the receiver records below the client, the
# client below the session, the session below the search, both below the
# features and the main window, the program on top).
CLEAN = {
    "platform/socket.h": [],
    "platform/x11/display.h": ["platform/socket.h"],
    "vrxclientsdk/VRPClient/CmdClient.h": ["platform/socket.h"],
    "vrxclientsdk/VRXClient/VRXClient.h": ["vrxclientsdk/VRPClient/CmdClient.h"],
    "vrxclientsdk/VRXClient/input/InputReplay.h": ["platform/x11/display.h"],
    "vrxclientsdk/VRXClient/VRXClient.cpp": [
        "vrxclientsdk/VRXClient/VRXClient.h", "vrxclientsdk/VRXClient/input/InputReplay.h"],
    "usbshare/Forwarder.cpp": ["vrxclientsdk/VRXClient/VRXClient.h"],
    "app/res/translator.h": ["platform/socket.h"],
    "app/settings/paths.h": ["app/res/translator.h"],
    "ui/widgets/button.cpp": ["app/res/translator.h", "vrxclientsdk/VRXClient/VRXClient.h"],
    "ui/dialogs/dialog.cpp": ["ui/widgets/button.h", "app/settings/paths.h"],
    "ui/widgets/button.h": [],
    "app/receiver/address_text.h": ["platform/socket.h"],
    "app/client/client.h": ["app/receiver/address_text.h", "ui/dialogs/dialog.h"],
    "app/session/session.h": ["app/client/client.h", "app/settings/paths.h"],
    "app/search/search.h": ["app/session/session.h"],
    "app/features/feature.cpp": ["app/session/session.h", "usbshare/Forwarder.h"],
    "app/mainwnd/main_dlg.h": ["app/search/search.h", "app/features/feature.h"],
    "app/pemu/main.cpp": ["app/mainwnd/main_dlg.h"],
    "logtool/main.cpp": ["app/settings/paths.h"],
}


def write_tree(top, files):
    for path, includes in files.items():
        full = os.path.join(top, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write("#pragma once\n#include <vector>\n")
            for header in includes:
                f.write(f'#include "{header}"\n')


def run(files):
    with tempfile.TemporaryDirectory() as top:
        write_tree(top, files)
        done = subprocess.run([sys.executable, SCRIPT, top], capture_output=True, text=True)
        return done.returncode, done.stdout


def with_include(path, header):
    files = {k: list(v) for k, v in CLEAN.items()}
    files.setdefault(path, []).append(header)
    return files


class CheckIncludesTest(unittest.TestCase):
    def test_a_tree_that_keeps_the_order_passes(self):
        code, out = run(CLEAN)
        self.assertEqual(code, 0, out)
        self.assertEqual(out.strip(), "check-includes: every include points the right way")

    def test_wrong_way_includes_are_refused(self):
        rows = [
            ("platform/socket.h", "ui/widgets/button.h", "the platform layer includes nothing above it"),
            ("vrxclientsdk/VRPClient/CmdClient.h", "vrxclientsdk/VRXClient/VRXClient.h",
             "vrxclientsdk/VRPClient/ lies below vrxclientsdk/VRXClient/"),
            ("vrxclientsdk/VRXClient/VRXClient.h", "usbshare/Forwarder.h",
             "vrxclientsdk/VRXClient/ lies below usbshare/"),
            ("ui/widgets/button.cpp", "ui/dialogs/dialog.h", "ui/widgets/ lies below ui/dialogs/"),
            ("ui/dialogs/dialog.cpp", "app/mainwnd/main_dlg.h",
             "ui/dialogs/ lies below app/mainwnd/"),
            ("app/receiver/address_text.h", "app/client/client.h",
             "app/receiver/ lies below app/client/"),
            ("app/client/client.h", "app/session/session.h", "app/client/ lies below app/session/"),
            ("app/session/session.h", "app/search/search.h", "app/session/ lies below app/search/"),
            ("app/search/search.h", "app/features/feature.h",
             "app/search/ lies below app/features/"),
            ("app/features/feature.cpp", "app/mainwnd/main_dlg.h",
             "app/features/ lies below app/mainwnd/"),
            ("app/mainwnd/main_dlg.h", "app/pemu/main.h", "app/mainwnd/ lies below app/pemu/"),
            ("usbshare/Forwarder.cpp", "ui/dialogs/dialog.h", "usbshare/ lies below ui/dialogs/"),
            ("vrxclientsdk/VRXClient/input/InputReplay.h", "vrxclientsdk/VRXClient/VRXClient.h",
             "a sub-folder includes nothing from vrxclientsdk/VRXClient/"),
        ]
        for path, header, reason in rows:
            with self.subTest(path=path, header=header):
                code, out = run(with_include(path, header))
                self.assertEqual(code, 1, out)
                line = len(CLEAN.get(path, [])) + 3
                # A wrong-way include in a tree that includes the other way
                # as well makes a cycle too: that is said on a line of its own.
                self.assertIn(f"{path}:{line}: includes {header}: {reason}\n", out)

    def test_include_cycles_between_folders_are_refused(self):
        # Rooms of one layer may include one another, but only one way.
        two = with_include("app/res/translator.cpp", "app/settings/paths.h")
        code, out = run(two)
        self.assertEqual(code, 1, out)
        self.assertIn("include cycle app/res -> app/settings -> app/res: "
                      "app/res/translator.cpp:3 includes app/settings/paths.h; "
                      "app/settings/paths.h:3 includes app/res/translator.h", out)
        # Round three rooms: each step is named once.
        three = with_include("app/res/skin.cpp", "app/system/audio.h")
        three["app/system/audio.h"] = ["app/receiver/address_text.h"]
        three["app/receiver/address_text.cpp"] = ["app/res/translator.h"]
        code, out = run(three)
        self.assertEqual(code, 1, out)
        self.assertIn("include cycle app/receiver -> app/res -> app/system -> app/receiver", out)
        self.assertEqual(len(out.strip().splitlines()), 1, out)
        # Round rooms of different layers: the wrong-way step is named, and
        # the circle too.
        up = with_include("app/session/session.cpp", "app/features/feature.h")
        code, out = run(up)
        self.assertEqual(code, 1, out)
        self.assertIn("app/session/session.cpp:3: includes app/features/feature.h: "
                      "app/session/ lies below app/features/", out)
        self.assertIn("include cycle app/features -> app/session -> app/features", out)

    def test_the_exception_is_for_the_interface_alone(self):
        # app/res and app/settings may be read by ui/, not by the layers below.
        code, out = run(with_include("usbshare/Forwarder.cpp", "app/settings/paths.h"))
        self.assertEqual(code, 1, out)
        self.assertIn("usbshare/Forwarder.cpp:4: includes app/settings/paths.h: "
                      "usbshare/ lies below app/settings/", out)

    def test_the_project_keeps_the_order(self):
        done = subprocess.run([sys.executable, SCRIPT], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout)


if __name__ == "__main__":
    SCRIPT = sys.argv[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
