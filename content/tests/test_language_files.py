#!/usr/bin/env python3
"""Both language files hold every text the programs look up by key, and the same window texts.

Reads the keys the C++ sources ask the language table for (LangText("Key", ...), tests left out)
and the two language files of the content folder, as the programs read them: sections and keys
compared without regard to case.

Usage: test_language_files.py SOURCE_ROOT
"""
import os
import re
import sys
import unittest

SOURCE_ROOT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
LANGUAGES = ("English", "Korean")
LOOKUP = re.compile(r'\bLangText\(\s*"([^"]+)"')


def read_ini(path):
    """{section: {key: value}} with lower-cased names; the first of a repeated key wins."""
    sections, section = {}, None
    with open(path, encoding="utf-8-sig") as ini:
        for line in ini:
            line = line.strip()
            if not line or line.startswith(";"):
                continue
            if line.startswith("[") and line.endswith("]"):
                section = sections.setdefault(line[1:-1].strip().lower(), {})
            elif "=" in line and section is not None:
                key, value = line.split("=", 1)
                section.setdefault(key.strip().lower(), value)
    return sections


def looked_up_keys():
    """{key: [files]} of every key the sources look up."""
    keys = {}
    for folder, subfolders, files in os.walk(SOURCE_ROOT):
        subfolders[:] = [name for name in subfolders
                         if name not in ("tests", "node_modules", ".git") and not name.startswith("build")]
        for name in files:
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as source:
                for key in LOOKUP.findall(source.read()):
                    keys.setdefault(key, []).append(os.path.relpath(path, SOURCE_ROOT))
    return keys


class LanguageFilesTest(unittest.TestCase):
    def setUp(self):
        self.files = {language: read_ini(os.path.join(SOURCE_ROOT, "content", language + ".ini"))
                      for language in LANGUAGES}

    def test_every_looked_up_key_has_a_text_in_both_languages(self):
        keys = looked_up_keys()
        self.assertGreater(len(keys), 5, "the sources' lookups were not found")
        for language, sections in self.files.items():
            strings = sections.get("strings", {})
            missing = {key: where for key, where in keys.items() if key.lower() not in strings}
            self.assertEqual(missing, {}, f"keys missing from {language}.ini")

    def test_both_files_set_the_same_window_texts(self):
        english, korean = (self.files[language] for language in LANGUAGES)
        self.assertEqual(english.keys(), korean.keys())
        for section in english:
            self.assertEqual(english[section].keys(), korean[section].keys(), f"section [{section}]")


if __name__ == "__main__":
    unittest.main()
