// @ts-check
/// <reference path="web.d.ts" />
// A plain script checked the way docs/api.md tells authors to: the editor
// (here tsc --checkJs) reads the declarations through the reference above.

async function loadNotes() {
  const text = await web.files.readTextFile({ filePath: 'notes.txt' });
  return text.toUpperCase();
}

async function listImages() {
  const files = await web.directory.listFiles({ dirPath: 'images', fileMask: '*.png' });
  return files.map((f) => f.toLowerCase());
}

// @ts-expect-error the option is filePath
web.files.readTextFile({ path: 'notes.txt' });

// @ts-expect-error the text is a string, not a number
loadNotes().then((t) => t.toFixed(2));

listImages();
