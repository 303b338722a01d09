"""File, folder, variables and registry commands from a packaged page: the
page calls window.web, logs what its promises gave, and the test checks the
results and what landed on disk and in the per-user hive."""
import base64
import json
import os
import sqlite3
import unittest

from harness import HostTestCase

PNG = b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 4

PAGE = r"""<!DOCTYPE html><html><head><title>Services</title></head><body><script>
function log(label, value) { console.log("T: " + label + " " + JSON.stringify(value)); }
async function step(label, promise) {
  try { log(label, await promise); } catch (e) { log(label, "rejected: " + (e && e.message || e)); }
}
window.addEventListener("load", async function () {
  var w = window.web;
  // Files
  await step("write", w.files.writeTextFile({ filePath: "data/notes.txt", contents: "h\u00e9 \"q\" \\ line1\r\nline2" }));
  await step("read", w.files.readTextFile({ filePath: "data/notes.txt" }));
  await step("exists", w.files.fileExists({ filePath: "data/notes.txt" }));
  await step("existsDir", w.files.fileExists({ filePath: "data" }));
  await step("size", w.files.fileSize({ filePath: "data/notes.txt" }));
  await step("sizeMissing", w.files.fileSize({ filePath: "data/none.txt" }));
  await step("copy", w.files.fileCopy({ sourceFile: "data/notes.txt", destinationFile: "data/copy/notes.txt" }));
  await step("renameOnto", w.files.fileRename({ oldFileName: "data/copy/notes.txt", newFileName: "data/notes.txt" }));
  await step("rename", w.files.fileRename({ oldFileName: "data/copy/notes.txt", newFileName: "moved/n.txt" }));
  await step("b64write", w.files.writeFileAsBase64({ filePath: "bin/x.bin", data: "AAEC/w==" }));
  await step("b64read", w.files.readFileAsBase64({ filePath: "bin/x.bin" }));
  await step("b64missing", w.files.readFileAsBase64({ filePath: "bin/none.bin" }));
  await step("extract", w.files.extractFile({ sourceFile: "assets/logo.png", targetFile: "out/logo.png" }));
  await step("extractMissing", w.files.extractFile({ sourceFile: "assets/none.png", targetFile: "out/x.png" }));
  await step("delete", w.files.deleteFile({ filePath: "moved/n.txt" }));
  // Folders
  await step("exeDir", w.directory.getAppExeDir());
  await step("tempDir", w.directory.getTempDir());
  await step("dataDir", w.directory.getAppDataDir());
  await step("mkdir", w.directory.createDir({ dirPath: "tree/a/b" }));
  await w.files.writeTextFile({ filePath: "tree/a/b/deep.txt", contents: "" });
  await w.files.writeTextFile({ filePath: "tree/top.txt", contents: "" });
  await w.files.writeTextFile({ filePath: "tree/skip.dat", contents: "" });
  await step("list", w.directory.listFiles({ dirPath: "tree", fileMask: "*.txt", allDirs: true }));
  await step("listMissing", w.directory.listFiles({ dirPath: "no-such-dir" }));
  await step("rmdirFull", w.directory.deleteDir({ dirPath: "tree" }));
  await step("rmtree", w.directory.deleteDirRecursively({ dirPath: "tree" }));
  await step("dirGone", w.directory.dirExists({ dirPath: "tree" }));
  // Variables
  await step("setVar", w.variables.setVar("greeting", "a \"b\" \\ c"));
  await step("getVar", w.variables.getVar("greeting"));
  await step("getVarCase", w.variables.getVar("GREETING"));
  await step("allVars", w.variables.getAllVars());
  await step("save", w.variables.saveVariables("vars/saved.txt"));
  await step("clear", w.variables.clearVariables(""));
  await step("afterClear", w.variables.getAllVars());
  await step("load", w.variables.loadVariables("vars/saved.txt"));
  await step("afterLoad", w.variables.getVar("greeting"));
  // Registry
  var key = "Software\\BrennimarE2E\\Deep\\Key";
  await step("regWrite", w.registry.writeValue({ rootKey: "HKEY_LOCAL_MACHINE", keyPath: key, valueName: "Multi", value: "one\r\ntwo" }));
  await step("regRead", w.registry.readValue({ keyPath: key.toUpperCase(), valueName: "multi" }));
  await step("regReadMissing", w.registry.readValue({ keyPath: "Software\\Nope", valueName: "x" }));
  await step("regKeyEmpty", w.registry.keyExists({ keyPath: "" }));
  await step("regValueExists", w.registry.valueExists({ keyPath: key, valueName: "Multi" }));
  await step("regKeep", w.registry.writeValue({ keyPath: "Software\\BrennimarE2E\\Kept", valueName: "v", value: "kept" }));
  await step("regDeleteKey", w.registry.deleteKey({ keyPath: "Software\\BrennimarE2E\\Deep" }));
  await step("regKeyGone", w.registry.keyExists({ keyPath: key }));
  console.log("T: done");
});
</script></body></html>
"""


class PageServicesTest(HostTestCase):

    def test_files_folders_variables_and_registry(self):
        exe = self.build("services", {"index.html": PAGE, "assets/logo.png": PNG})
        app = os.path.dirname(exe) + "/"
        host = self.start(exe)
        host.wait_console("T: done", timeout=90)
        got = {}
        for line in host.console():
            if line.startswith("T: ") and line != "T: done":
                label, _, value = line[3:].partition(" ")
                got[label] = json.loads(value)

        notes = 'h\u00e9 "q" \\ line1\r\nline2'
        self.assertEqual(got["write"], True)
        self.assertEqual(got["read"], notes)
        with open(app + "data/notes.txt", "rb") as f:
            self.assertEqual(f.read(), b"\xef\xbb\xbf" + notes.encode())
        self.assertEqual((got["exists"], got["existsDir"]), (True, False))
        self.assertEqual(got["size"], 3 + len(notes.encode()))
        self.assertEqual(got["sizeMissing"], -1)
        self.assertEqual(got["copy"], True)
        self.assertEqual(got["renameOnto"], False)        # an existing file is never replaced
        self.assertEqual(got["rename"], True)
        self.assertFalse(os.path.exists(app + "data/copy/notes.txt"))
        self.assertEqual(got["b64write"], True)
        with open(app + "bin/x.bin", "rb") as f:
            self.assertEqual(f.read(), b"\x00\x01\x02\xff")
        self.assertEqual(got["b64read"], "AAEC/w==")
        self.assertEqual(got["b64missing"], "rejected: File not found: " + app + "bin/none.bin")
        self.assertEqual(got["extract"], {"success": True})
        with open(app + "out/logo.png", "rb") as f:
            self.assertEqual(f.read(), PNG)
        self.assertEqual(got["extractMissing"], "rejected: File not found in VFS: assets/none.png")
        self.assertEqual(got["delete"], True)

        self.assertEqual(got["exeDir"], app)
        self.assertEqual(got["tempDir"], os.path.realpath(self.sandbox.tmp) + "/")
        self.assertTrue(got["dataDir"].startswith(os.path.join(self.sandbox.home, ".local/share/Quillacre/MordavineBuilder/")))
        self.assertTrue(got["dataDir"].endswith("/") and not got["dataDir"].endswith("//"))
        self.assertEqual(got["mkdir"], True)
        self.assertEqual(sorted(got["list"]), sorted([app + "tree/top.txt", app + "tree/a/b/deep.txt"]))
        self.assertEqual(got["listMissing"], "rejected: Directory does not exist")
        self.assertEqual(got["rmdirFull"], False)
        self.assertEqual((got["rmtree"], got["dirGone"]), (True, False))

        value = 'a "b" \\ c'
        self.assertEqual(got["setVar"], True)
        self.assertEqual(got["getVar"], value)
        self.assertIsNone(got["getVarCase"])
        self.assertEqual(got["allVars"], [{"key": "greeting", "value": value}])
        self.assertEqual((got["save"], got["clear"], got["afterClear"]), (True, True, []))
        self.assertEqual((got["load"], got["afterLoad"]), (True, value))
        with open(app + "vars/saved.txt", "rb") as f:
            saved = f.read().decode("utf-8")
        self.assertTrue(saved.startswith("\ufeff# MordavineBuilder Variables File\r\n# Generated: "))
        self.assertTrue(saved.endswith("# Variable Count: 1\r\n\r\ngreeting=" + value + "\r\n"))

        self.assertEqual(got["regWrite"], True)
        self.assertEqual(got["regRead"], "one\ntwo")
        self.assertEqual(got["regReadMissing"], "")
        self.assertEqual(got["regKeyEmpty"], "Registry key path is required")
        self.assertEqual(got["regValueExists"], True)
        self.assertEqual((got["regDeleteKey"], got["regKeyGone"]), (True, False))

        # The values live in the per-user hive, where another program sees them.
        hive = os.path.join(self.sandbox.home, ".config", "Quillacre", "registry.sqlite3")
        self.assertTrue(os.path.exists(hive))
        db = sqlite3.connect(hive)
        try:
            rows = db.execute("SELECT v.data FROM vals v JOIN keys k ON k.id = v.key "
                              "WHERE k.name = 'Kept' AND v.name = 'v'").fetchall()
        finally:
            db.close()
        self.assertEqual(rows, [("kept",)])


if __name__ == "__main__":
    unittest.main()
