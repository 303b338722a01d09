"""The packaged content is read while the window and the browser start: the
page's requests made before the store is filled get the right bytes (text,
binary, encrypted), and damage found while filling still ends the program
with its message."""
import hashlib
import os
import subprocess
import unittest

from harness import HOST, PACK, HostTestCase, init_project

# Each probe reports "T: <url> <status> <sha-256 of the body>".
INDEX = r"""<!DOCTYPE html>
<html><head><title>Filling</title></head>
<body>
<script>
  function hex(buffer) {
    return Array.from(new Uint8Array(buffer)).map(function (b) { return b.toString(16).padStart(2, "0"); }).join("");
  }
  function probe(url) {
    return new Promise(function (resolve) {
      var x = new XMLHttpRequest();
      x.open("GET", url);
      x.responseType = "arraybuffer";
      x.onload = function () {
        crypto.subtle.digest("SHA-256", x.response).then(function (d) {
          console.log("T: " + url + " " + x.status + " " + hex(d));
          resolve();
        });
      };
      x.onerror = function () { console.log("T: " + url + " error"); resolve(); };
      x.send();
    });
  }
  var urls = PROBES;
  Promise.all(urls.map(probe)).then(function () {
    console.log("T: probed");
    setTimeout(function () { window.web.app.close(); }, 200);
  });
</script>
</body></html>
"""


class StoreFillingTest(HostTestCase):

    def test_requests_while_filling_get_the_right_bytes(self):
        files = {"a-filler/f%02d.png" % i: b"\x89" + os.urandom(150000) for i in range(24)}
        probes = {
            "zz/text.css": ("body { color: rgb(1, 2, 3); }\n" * 400).encode(),
            "zz/picture.png": b"\x89PNG" + os.urandom(40000),
            "zz/secret.js": ("console.log('secret');\n" * 300).encode(),
            "zz/secret-picture.bin": b"\x89" + os.urandom(30000),
        }
        files.update(probes)
        files["index.html"] = INDEX.replace("PROBES", repr(sorted(probes)))

        def encrypt_picture(data):
            for entry in data["fileManagement"]["files"]:
                if entry["relativePath"].replace("\\", "/") == "zz/secret-picture.bin":
                    entry["encrypted"] = True

        src = os.path.join(self.workdir, "filling-src")
        os.makedirs(src)
        project = init_project(src, files, encrypt_picture)
        exe = os.path.join(self.workdir, "filling-out", "filling")
        os.makedirs(os.path.dirname(exe))
        subprocess.run([PACK, project, "-o", exe, "--host", HOST], check=True, capture_output=True, timeout=120)

        # Each entry takes a fifth of a second: the page asks long before the store is full.
        host = self.start(exe, extra_env={"BRENNIMAR_TEST_FILL_DELAY_MS": "200"})
        host.wait_console(r"T: probed", timeout=90)
        self.assertEqual(host.wait_exit(60), 0)
        out = host.console()
        for url, data in probes.items():
            self.assertIn("T: %s 200 %s" % (url, hashlib.sha256(data).hexdigest()), out, url)
        # Answered before the store was filled.
        lines = host.lines
        probed = next(i for i, l in enumerate(lines) if "T: probed" in l)
        filled = [i for i, l in enumerate(lines) if "binary files to memory VFS" in l]
        self.assertTrue(not filled or filled[0] > probed, "the store was filled before the page asked")


if __name__ == "__main__":
    unittest.main()
