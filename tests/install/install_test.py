#!/usr/bin/env python3
"""The install rules and the uninstall target, run on the build as a user runs them:
`DESTDIR=<root> cmake --install <build> --prefix /usr`, then
`DESTDIR=<root> cmake --build <build> --target uninstall`, into private roots.

Usage: install_test.py <cmake> <build folder> InstallTest.<case>

The build's own record of its last install (install_manifest.txt and the folders it made) is
put back after each case, so that a developer's real install can still be undone.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

CMAKE = ""
BUILD = ""
APP_ID = "org.pemuproject.Pemu"
LANGUAGES = ["de_DE", "en_US", "es_ES", "fr_FR", "it_IT", "ja_JA", "ko_KO", "pt_BR", "ru_RU",
             "zh_CN", "zh_TW"]
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
RECORDS = ["install_manifest.txt", "install_directories.txt", "install_manifest_pemu.txt",
           "install_directories_pemu.txt"]


def files_below(root):
    """Every file and link below root, as paths relative to it."""
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def tree_below(root):
    """Every folder, file and link below root, as paths relative to it."""
    found = set()
    for folder, dirs, names in os.walk(root):
        for name in dirs + names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def expected_files():
    """What an install into /usr must put down, and nothing else."""
    skin = os.path.join(BUILD, "bin")
    files = {"usr/bin/pemu", "usr/bin/brelvix",
             "usr/share/pemu/Log.ini", "usr/share/pemu/Quorvane_Sender.ini",
             f"usr/share/applications/{APP_ID}.desktop",
             f"usr/share/metainfo/{APP_ID}.metainfo.xml"}
    files |= {f"usr/lib/pemu/{name}" for name in
              ["libPorvane.so", "libPexlo.so", "libVemrin.so", "libHarnwick.so", "libQuillet.so",
               "libSonavel.so",
               "K7RMx64"]}
    for kind in ["png", "bmp"]:
        files |= {f"usr/share/pemu/{kind}/{name}" for name in os.listdir(os.path.join(skin, kind))}
    files |= {f"usr/share/locale/{code}/LC_MESSAGES/VRX.mo" for code in LANGUAGES}
    files |= {f"usr/share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png" for n in ICON_SIZES}
    return files


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


class InstallTest(unittest.TestCase):
    def setUp(self):
        self.kept = tempfile.mkdtemp(prefix="pemu-install-records-")
        for name in RECORDS:
            path = os.path.join(BUILD, name)
            if os.path.exists(path):
                shutil.copy2(path, self.kept)
        self.root = tempfile.mkdtemp(prefix="pemu-install-root-")

    def tearDown(self):
        for name in RECORDS:
            kept = os.path.join(self.kept, name)
            path = os.path.join(BUILD, name)
            if os.path.exists(kept):
                shutil.copy2(kept, path)
            elif os.path.exists(path):
                os.remove(path)
        shutil.rmtree(self.kept, ignore_errors=True)
        shutil.rmtree(self.root, ignore_errors=True)

    def run_in_root(self, *args):
        env = dict(os.environ, DESTDIR=self.root)
        done = subprocess.run(list(args), env=env, capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, f"{' '.join(args)}:\n{done.stdout}\n{done.stderr}")
        return done.stdout

    def install(self):
        self.run_in_root(CMAKE, "--install", BUILD, "--prefix", "/usr")

    def uninstall(self):
        return self.run_in_root(CMAKE, "--build", BUILD, "--target", "uninstall")

    def test_the_install_puts_down_the_programs_files_and_nothing_else(self):
        self.install()
        got = files_below(self.root)
        expected = expected_files()
        self.assertEqual(sorted(got - expected), [], "installed, but not the program's")
        self.assertEqual(sorted(expected - got), [], "missing from the install")

        usr = os.path.join(self.root, "usr")
        entry = os.path.join(usr, "share/applications", APP_ID + ".desktop")
        metainfo = os.path.join(usr, "share/metainfo", APP_ID + ".metainfo.xml")
        for command in (["desktop-file-validate", entry],
                        ["appstreamcli", "validate", "--no-net", metainfo]):
            done = subprocess.run(command, capture_output=True, text=True, timeout=60)
            self.assertEqual(done.returncode, 0, f"{command}:\n{done.stdout}\n{done.stderr}")
        with open(entry, encoding="utf-8") as f:
            lines = f.read().splitlines()
        # The entry starts the program where the prefix put it, by the icon's name.
        self.assertIn("Exec=/usr/bin/pemu", lines)
        self.assertIn(f"Icon={APP_ID}", lines)
        for n in ICON_SIZES:
            with self.subTest(icon=n):
                path = os.path.join(usr, f"share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png")
                self.assertEqual(png_size(path), (n, n))

        # The installed program finds its library in the install, not in the build.
        done = subprocess.run(["ldd", os.path.join(usr, "bin/pemu")], capture_output=True,
                              text=True, timeout=60)
        porvane = [line for line in done.stdout.splitlines() if "libPorvane.so" in line]
        self.assertEqual(len(porvane), 1, done.stdout)
        self.assertIn("=> " + os.path.join(usr, "bin/../lib/pemu/libPorvane.so"), porvane[0])

    def test_uninstall_removes_what_was_installed_and_the_folders_it_made(self):
        # Another package's file and an empty folder were there before: both stay.
        os.makedirs(os.path.join(self.root, "usr/share/applications"))
        with open(os.path.join(self.root, "usr/share/applications/other.desktop"), "w") as f:
            f.write("[Desktop Entry]\n")
        os.makedirs(os.path.join(self.root, "usr/share/icons/hicolor/48x48/apps"))
        before = tree_below(self.root)
        # Installing twice makes no folder the second time; they are still the install's.
        self.install()
        self.install()
        self.uninstall()
        self.assertEqual(sorted(tree_below(self.root)), sorted(before))
        self.assertFalse(os.path.exists(os.path.join(BUILD, "install_manifest.txt")))

    def test_building_the_package_leaves_the_record_of_the_install_alone(self):
        # CPack installs the same files below a root of its own: the uninstall still undoes
        # the user's install, and only that.
        self.install()
        out = tempfile.mkdtemp(prefix="pemu-install-package-")
        try:
            done = subprocess.run(["cpack", "-G", "DEB", "-B", out], cwd=BUILD,
                                  capture_output=True, text=True, timeout=600)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            self.assertTrue([name for name in os.listdir(out) if name.endswith(".deb")])
        finally:
            shutil.rmtree(out, ignore_errors=True)
        self.uninstall()
        self.assertEqual(sorted(tree_below(self.root)), [])

    def test_uninstall_without_an_install_says_so(self):
        for name in RECORDS:
            path = os.path.join(BUILD, name)
            if os.path.exists(path):
                os.remove(path)
        env = dict(os.environ, DESTDIR=self.root)
        done = subprocess.run([CMAKE, "--build", BUILD, "--target", "uninstall"], env=env,
                              capture_output=True, text=True, timeout=120)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("no install to undo", done.stdout + done.stderr)


if __name__ == "__main__":
    CMAKE, BUILD = sys.argv[1], os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
