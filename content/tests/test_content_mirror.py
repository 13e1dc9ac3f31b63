#!/usr/bin/env python3
"""The content copy of the build mirrors content/ into the program folder.

Builds a scratch project that takes the real content/CMakeLists.txt and cmake/ folder over a small
content tree, then changes the tree between builds the way a developer does.

Usage: test_content_mirror.py SOURCE_ROOT
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_ROOT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")

PROJECT = """cmake_minimum_required(VERSION 3.25)
project(ContentMirror NONE)
set(ORVEX_APP_DIR "${CMAKE_BINARY_DIR}/app")
set(ORVEX_BUILD_TESTS OFF)
# What the lesson converter declares: the pages it generates beside their sources.
set_property(GLOBAL APPEND PROPERTY ORVEX_GENERATED_CONTENT OrvexCode/English/s1.html)
add_subdirectory(content)
"""


class ContentMirrorTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="content-mirror-")
        self.source = os.path.join(self.root, "src")
        self.build = os.path.join(self.root, "build")
        self.app = os.path.join(self.build, "app")
        shutil.copytree(os.path.join(SOURCE_ROOT, "cmake"), os.path.join(self.source, "cmake"))
        os.makedirs(os.path.join(self.source, "content"))
        shutil.copy(os.path.join(SOURCE_ROOT, "content", "CMakeLists.txt"), os.path.join(self.source, "content"))
        self.write_source("CMakeLists.txt", PROJECT)
        for name in ("English.ini", "OrvexCode/English/index.html", "OrvexCode/English/s1.ac",
                     "OrvexCode/English/old/page.html", "common/404.html", "common/js/site.js"):
            self.write_source("content/" + name, "first " + name)
        self.configure()

    def tearDown(self):
        shutil.rmtree(self.root)

    def write_source(self, name, text):
        path = os.path.join(self.source, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def configure(self):
        subprocess.run(["cmake", "-S", self.source, "-B", self.build, "-G", "Ninja"], check=True,
                       stdout=subprocess.DEVNULL)

    def build_all(self):
        result = subprocess.run(["cmake", "--build", self.build], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True)
        if result.returncode != 0:
            self.fail("the build failed:\n" + result.stdout)

    def app_file(self, name):
        return os.path.join(self.app, name)

    def read_app(self, name):
        with open(self.app_file(name)) as f:
            return f.read()

    def write_app(self, name, text):
        os.makedirs(os.path.dirname(self.app_file(name)), exist_ok=True)
        with open(self.app_file(name), "w") as f:
            f.write(text)

    def test_files_removed_from_the_content_vanish_and_what_the_build_makes_stays(self):
        self.build_all()
        self.assertEqual(self.read_app("OrvexCode/English/index.html"), "first OrvexCode/English/index.html")
        # What the build and the programs put into the program folder themselves.
        self.write_app("orvexcode", "an executable")
        self.write_app("OrvexCode.ini", "settings")
        self.write_app("OrvexCode/English/s1.html", "generated from s1.ac")

        for name in ("English.ini", "OrvexCode/English/s1.ac", "OrvexCode/English/old/page.html", "common/404.html"):
            os.remove(os.path.join(self.source, "content", name))
        os.rmdir(os.path.join(self.source, "content/OrvexCode/English/old"))
        self.build_all()

        for gone in ("English.ini", "OrvexCode/English/s1.ac", "OrvexCode/English/old/page.html", "common/404.html"):
            self.assertFalse(os.path.exists(self.app_file(gone)), gone + " is no longer part of the content")
        self.assertFalse(os.path.exists(self.app_file("OrvexCode/English/old")), "a folder left empty goes")
        self.assertEqual(self.read_app("orvexcode"), "an executable")
        self.assertEqual(self.read_app("OrvexCode.ini"), "settings")
        self.assertEqual(self.read_app("OrvexCode/English/s1.html"), "generated from s1.ac",
                         "a page the converter generated stays")
        self.assertEqual(self.read_app("common/js/site.js"), "first common/js/site.js")

    def test_stray_and_overwritten_files_in_content_folders_are_put_right(self):
        self.build_all()
        # A lesson source from an older tree, and a copied page that another step wrote over.
        self.write_app("OrvexCode/English/index.ac", "a stale lesson source")
        self.write_app("OrvexCode/English/index.html", "a stale generated page")
        self.write_source("content/common/js/site.js", "second")
        self.build_all()
        self.assertFalse(os.path.exists(self.app_file("OrvexCode/English/index.ac")))
        self.assertEqual(self.read_app("OrvexCode/English/index.html"), "first OrvexCode/English/index.html")
        self.assertEqual(self.read_app("common/js/site.js"), "second")


if __name__ == "__main__":
    unittest.main()
