/*
 * Builds the statements the board runs once a save's text is in the temporary file. A helper
 * checks the file's length and, where hashlib imports, its SHA-256 against the host's digest of
 * the same bytes. If the check passes, the temporary file replaces the target and the end marker
 * is printed. If it fails, the temporary file is removed and the failure marker is printed with
 * the name. The helper is deleted afterwards.
 */
#include "SafeSave.h"

#include "PythonString.h"
#include "Sha256.h"

namespace board {

// For example, "main.py" becomes "main.py.new".
std::string SaveTempName(const std::string& AFilename) { return AFilename + ".new"; }

// Index 6 of os.stat's tuple is the file size. The failure marker escapes the name with '"'
// because that print literal is double-quoted.
std::vector<std::string> SaveCommitProgram(const std::string& AFilename, const std::string& AContent) {
  // Escaping keeps any file name inside its single-quoted literal.
  const std::string name = "'" + PythonStringBody(AFilename) + "'";
  const std::string temp = "'" + PythonStringBody(SaveTempName(AFilename)) + "'";
  // The digest is compared only where hashlib exists; the length always. A firmware that cannot
  // rename over an existing file has it removed first.
  return {
      "import os",
      "def _saved_ok(t, n, h):",
      "    try:",
      "        if os.stat(t)[6] != n:",
      "            return False",
      "        try:",
      "            import hashlib, binascii",
      "        except ImportError:",
      "            return True",
      "        d = hashlib.sha256()",
      "        g = open(t, 'rb')",
      "        while True:",
      "            b = g.read(512)",
      "            if not b:",
      "                break",
      "            d.update(b)",
      "        g.close()",
      "        return binascii.hexlify(d.digest()).decode() == h",
      "    except OSError:",
      "        return False",
      "if _saved_ok(" + temp + ", " + std::to_string(AContent.size()) + ", '" + Sha256Hex(AContent) + "'):",
      "    try:",
      "        os.rename(" + temp + ", " + name + ")",
      "    except OSError:",
      "        os.remove(" + name + ")",
      "        os.rename(" + temp + ", " + name + ")",
      "    print(\"" + std::string(kUploadEndMarker) + "\")",
      "else:",
      "    try:",
      "        os.remove(" + temp + ")",
      "    except OSError:",
      "        pass",
      "    print(\"" + std::string(kUploadFailedMarker) + PythonStringBody(AFilename, '"') + "\")",
      "del _saved_ok",
  };
}

}  // namespace board
