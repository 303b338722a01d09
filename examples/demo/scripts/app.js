// Quill Notes: write Markdown on the left, read the result on the right.
// Files are opened and saved through the host's window.web.dialogs and
// window.web.files services. A host without them still runs the app: files
// are then opened with the browser's file picker and the draft is kept in the
// window's local storage.
(function () {
  'use strict';

  var DRAFT_KEY = 'quill-notes-draft';
  var WELCOME = [
    '# Welcome to Quill Notes',
    '',
    'A small place to write **documentation** in Markdown, with a live preview.',
    '',
    '## What you can use',
    '',
    '- Headings, *emphasis*, **strong text** and `inline code`',
    '- Lists, [links](https://www.example.com) and block quotes',
    '- [x] Task lists',
    '- [ ] Fenced code:',
    '',
    '```js',
    'window.web.files.writeTextFile({ filePath: "notes.md", contents: text });',
    '```',
    '',
    '> Save with **Ctrl+S**, open with **Ctrl+O**.',
    ''
  ].join('\n');

  var editor = /** @type {HTMLTextAreaElement} */ (document.getElementById('editor'));
  var preview = document.getElementById('preview');
  var statusFile = document.getElementById('status-file');
  var statusMessage = document.getElementById('status-message');
  var statusCount = document.getElementById('status-count');
  var picker = /** @type {HTMLInputElement} */ (document.getElementById('file-picker'));
  // Set by scripts/markdown.js, which the page loads first.
  var QuillMarkdown = /** @type {any} */ (window).QuillMarkdown;

  var state = { path: '', name: 'Untitled.md', dirty: false, hostFiles: false };
  var renderTimer = 0;
  var messageTimer = 0;

  function api() { return window.web || null; }

  function withTimeout(promise, ms) {
    return Promise.race([promise, new Promise(function (_, reject) {
      setTimeout(function () { reject(new Error('no answer')); }, ms);
    })]);
  }

  function baseName(path) { return path.split(/[\\/]/).pop() || path; }

  function say(text, sticky) {
    statusMessage.textContent = text;
    clearTimeout(messageTimer);
    if (!sticky) messageTimer = setTimeout(function () { statusMessage.textContent = ''; }, 4000);
  }

  function updateTitle() {
    document.title = (state.dirty ? '\u2022 ' : '') + state.name + ' \u2014 Quill Notes';
    statusFile.textContent = state.path || state.name;
  }

  function renderNow() {
    preview.innerHTML = QuillMarkdown.render(editor.value);
    var words = (editor.value.match(/\S+/g) || []).length;
    statusCount.textContent = words + (words === 1 ? ' word' : ' words');
  }

  function scheduleRender() {
    clearTimeout(renderTimer);
    renderTimer = setTimeout(renderNow, 60);
  }

  function setDocument(text, path, name) {
    editor.value = text;
    state.path = path || '';
    state.name = name || (path ? baseName(path) : 'Untitled.md');
    state.dirty = false;
    updateTitle();
    renderNow();
  }

  function markDirty() {
    if (!state.dirty) { state.dirty = true; updateTitle(); }
    try { localStorage.setItem(DRAFT_KEY, JSON.stringify({ text: editor.value, name: state.name })); }
    catch (e) { /* storage full or unavailable: the editor keeps the text */ }
    scheduleRender();
  }

  function confirmDiscard() {
    return !state.dirty || window.confirm('Discard the unsaved changes to ' + state.name + '?');
  }

  // --- Host services, with graceful fallbacks ------------------------------

  function detectHostFiles() {
    var web = api();
    if (!web || !web.files || !web.dialogs) return Promise.resolve(false);
    return withTimeout(web.files.fileExists({ filePath: 'index.html' }), 1500)
      .then(function () { return true; }, function () { return false; });
  }

  function openDocument() {
    if (!confirmDiscard()) return;
    if (!state.hostFiles) { picker.value = ''; picker.click(); return; }
    var web = api();
    say('Choose a file in the dialog\u2026', true);
    web.dialogs.openFile({ title: 'Open Markdown', fileTypes: 'Markdown files|*.md;*.markdown|Text files|*.txt|All Files|*.*' })
      .then(function (path) {
        say('');
        if (!path) return;
        return web.files.readTextFile({ filePath: path }).then(function (text) {
          setDocument(text, path);
          say('Opened ' + baseName(path));
        });
      })
      .catch(function (e) { say('Could not open the file: ' + e.message, true); });
  }

  picker.addEventListener('change', function () {
    var file = picker.files && picker.files[0];
    if (!file) return;
    var reader = new FileReader();
    reader.onload = function () { setDocument(String(reader.result), '', file.name); say('Opened ' + file.name); };
    reader.onerror = function () { say('Could not read ' + file.name, true); };
    reader.readAsText(file);
  });

  function writeFile(path, contents) {
    return api().files.writeTextFile({ filePath: path, contents: contents });
  }

  function chooseSavePath(fileName, fileTypes) {
    say('Choose where to save in the dialog\u2026', true);
    return api().dialogs.saveFile({ title: 'Save', fileName: fileName, fileTypes: fileTypes })
      .then(function (path) { say(''); return path; });
  }

  function saveDocument(askForName) {
    if (!state.hostFiles) {
      say('Saving files needs the host\u2019s file services; your draft is kept in this window.', true);
      return Promise.resolve(false);
    }
    var pathPromise = state.path && !askForName
      ? Promise.resolve(state.path)
      : chooseSavePath(state.name, 'Markdown files|*.md|All Files|*.*');
    return pathPromise.then(function (path) {
      if (!path) return false;
      return writeFile(path, editor.value).then(function (ok) {
        if (!ok) { say('Could not save ' + baseName(path), true); return false; }
        state.path = path;
        state.name = baseName(path);
        state.dirty = false;
        updateTitle();
        try { localStorage.removeItem(DRAFT_KEY); } catch (e) { /* nothing kept */ }
        say('Saved ' + state.name);
        return true;
      });
    });
  }

  function exportHtml() {
    var title = state.name.replace(/\.(md|markdown|txt)$/i, '');
    var page = '<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8"><title>' +
      QuillMarkdown.escapeHtml(title) + '</title>\n<style>body{font:16px/1.6 system-ui,sans-serif;max-width:46rem;' +
      'margin:2rem auto;padding:0 1rem;color:#1d232b}pre{background:#f3f5f8;padding:.8rem;overflow:auto}' +
      'code{font-family:ui-monospace,monospace}blockquote{border-left:4px solid #c9d3df;margin:0;padding-left:1rem;' +
      'color:#4a5563}</style></head>\n<body>\n' + QuillMarkdown.render(editor.value) + '\n</body></html>\n';
    if (!state.hostFiles) {
      say('Exporting needs the host\u2019s file services.', true);
      return;
    }
    chooseSavePath(title + '.html', 'HTML pages|*.html|All Files|*.*')
      .then(function (path) {
        if (!path) return;
        return writeFile(path, page).then(function (ok) {
          say(ok ? 'Exported ' + baseName(path) : 'Could not export to ' + baseName(path), !ok);
        });
      })
      .catch(function (e) { say('Export failed: ' + e.message, true); });
  }

  // --- Wiring ----------------------------------------------------------------

  document.getElementById('btn-new').addEventListener('click', function () {
    if (confirmDiscard()) { setDocument('', '', 'Untitled.md'); editor.focus(); }
  });
  document.getElementById('btn-open').addEventListener('click', openDocument);
  document.getElementById('btn-save').addEventListener('click', function () { saveDocument(false); });
  document.getElementById('btn-save-as').addEventListener('click', function () { saveDocument(true); });
  document.getElementById('btn-export').addEventListener('click', exportHtml);
  document.getElementById('toggle-preview').addEventListener('change', function (e) {
    document.getElementById('workspace').classList.toggle('no-preview', !(/** @type {HTMLInputElement} */ (e.target)).checked);
  });

  editor.addEventListener('input', markDirty);
  editor.addEventListener('keydown', function (e) {
    if (e.key === 'Tab') {
      e.preventDefault();
      var start = editor.selectionStart;
      editor.setRangeText('  ', start, editor.selectionEnd, 'end');
      markDirty();
    }
  });
  document.addEventListener('keydown', function (e) {
    if (!(e.ctrlKey || e.metaKey)) return;
    var key = e.key.toLowerCase();
    if (key === 's') { e.preventDefault(); saveDocument(e.shiftKey); }
    else if (key === 'o') { e.preventDefault(); openDocument(); }
    else if (key === 'n') { e.preventDefault(); document.getElementById('btn-new').click(); }
  });

  // The host asks before it closes; unsaved work gets a chance.
  if (api() && api().events) {
    api().events.onCloseQuery = function () {
      if (confirmDiscard()) api().app.close();
    };
  }

  var draft = null;
  try { draft = JSON.parse(localStorage.getItem(DRAFT_KEY) || 'null'); } catch (e) { draft = null; }
  if (draft && typeof draft.text === 'string') {
    setDocument(draft.text, '', draft.name);
    state.dirty = true;
    updateTitle();
    say('Restored your unsaved draft.');
  } else {
    setDocument(WELCOME, '', 'Welcome.md');
  }

  detectHostFiles().then(function (available) {
    state.hostFiles = available;
    if (!available) say('File services are not available in this host: drafts stay in this window.', true);
  });
})();
