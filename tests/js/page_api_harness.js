// Runs the generated page scripts in a fake window and checks what they post
// and how replies settle their promises.
//
//   node page_api_harness.js <group> <inputs.json>
//
// inputs.json holds the generated scripts and reply scripts built by the host
// code ("%ID%" stands for a callback identifier). Exit status 0 when every
// check of the group passes; failures are printed one per line.
'use strict';

const vm = require('vm');
const fs = require('fs');
const assert = require('assert');

const [group, inputsPath] = process.argv.slice(2);
const inputs = JSON.parse(fs.readFileSync(inputsPath, 'utf8'));

// ---------------------------------------------------------------- fake page

function makePage(options = {}) {
  const posted = [];
  const listeners = [];
  const sandbox = { URL, Response, Headers, DOMException, TextDecoder, setTimeout };
  sandbox.window = sandbox;
  if (!options.noWebview) {
    sandbox.chrome = {
      webview: {
        postMessage(message) {
          posted.push(message);
        },
        addEventListener(type, listener) {
          listeners.push({ type, listener });
        },
      },
    };
  }
  if (options.before) options.before(sandbox);
  vm.createContext(sandbox);
  const page = {
    win: sandbox,
    posted,
    listeners,
    run(code) {
      return vm.runInContext(code, sandbox);
    },
    // The last posted message, parsed; asserts it was posted as a string.
    lastMessage() {
      assert.ok(posted.length > 0, 'nothing was posted');
      const text = posted[posted.length - 1];
      assert.strictEqual(typeof text, 'string', 'messages are posted as strings');
      return JSON.parse(text);
    },
    // Calls the host's reply for the last message with the given argument text.
    reply(args) {
      page.run('window.' + page.lastMessage().callbackId + '(' + args + ');');
    },
    replyScript(template) {
      page.run(template.split('%ID%').join(page.lastMessage().callbackId));
    },
    fire(data) {
      for (const l of listeners) if (l.type === 'message') l.listener({ data });
    },
  };
  if (options.script !== false) page.run(options.script || inputs.api);
  return page;
}

// Calls web.<path>(...args) and returns { page, promise, message }.
function call(path, args = [], pageOptions) {
  const page = makePage(pageOptions);
  const fn = path.split('.').reduce((o, k) => o[k], page.win.web);
  const promise = fn(...args);
  let message = null;
  try {
    message = page.lastMessage();
  } catch (e) {
    // posted nothing, or posted a bare string
  }
  return { page, promise, message };
}

async function settled(promise) {
  // Replies run synchronously; one turn of the queue settles the promise.
  const marker = {};
  const result = await Promise.race([
    promise.then((value) => ({ value }), (error) => ({ error })),
    new Promise((r) => setTimeout(() => r(marker), 50)),
  ]);
  if (result === marker) return { pending: true };
  return result;
}

async function resolvesTo(promise, expected, label) {
  const r = await settled(promise);
  assert.ok(!r.pending, label + ': still pending');
  assert.ok(!('error' in r), label + ': rejected with ' + (r.error && r.error.message));
  assert.deepStrictEqual(plain(r.value), expected, label);
}

async function rejectsWith(promise, message, label) {
  const r = await settled(promise);
  assert.ok(!r.pending, label + ': still pending');
  assert.ok('error' in r, label + ': resolved with ' + JSON.stringify(r.value));
  assert.strictEqual(r.error && r.error.message, message, label);
}

const cap = (s) => s[0].toUpperCase() + s.slice(1);

// Values made in the page's realm have that realm's prototypes; compare
// them by their JSON form.
const plain = (v) => (v !== null && typeof v === 'object' ? JSON.parse(JSON.stringify(v)) : v);

// ---------------------------------------------------------------- checks

const checks = {};

checks.messages = {
  async 'every function posts its type and a fresh callback id'() {
    const fns = {
      dialogs: ['saveFile', 'openFile', 'selectFolder'],
      files: ['extractFile', 'fileExists', 'writeTextFile', 'readTextFile', 'deleteFile', 'fileCopy', 'fileErase',
        'fileSize', 'fileRename', 'download', 'downloadFromUrl', 'fetchToBase64', 'readFileAsBase64',
        'writeFileAsBase64', 'downloadBatch'],
      directory: ['listFiles', 'dirExists', 'createDir', 'deleteDir', 'deleteDirRecursively'],
      shell: ['command', 'execute', 'showInExplorer'],
      clipboard: ['writeText', 'readText'],
      system: ['notification', 'getSysInfo'],
      window: ['getTitle', 'setTitle', 'getSize', 'setSize', 'getState', 'setState', 'getBorder', 'setBorder',
        'getRoundedCorners', 'setRoundedCorners'],
      variables: ['setVar', 'getVar', 'getAllVars', 'saveVariables', 'loadVariables', 'clearVariables'],
      registry: ['readValue', 'writeValue', 'deleteValue', 'keyExists', 'valueExists', 'deleteKey'],
      appMenu: ['createMenu', 'updateMenu'],
      trayMenu: ['createMenu', 'updateMenu'],
      app: ['getCmdArgs', 'showAbout', 'windowMaximize', 'windowMinimize', 'windowRestore', 'enterFullScreen',
        'exitFullScreen', 'isFullScreen'],
      browser: ['navigate', 'back', 'forward', 'home', 'reload', 'reloadNoCache', 'stop', 'getCurrentUrl',
        'getPageTitle', 'getUserAgent', 'canGoBack', 'canGoForward', 'setUserAgent', 'getZoom', 'setZoom'],
      styles: ['getStyle', 'setStyle', 'listStyles', 'loadStyleFromFile'],
    };
    const page = makePage();
    for (const [ns, names] of Object.entries(fns)) {
      for (const fn of names) {
        const before = Date.now();
        // An options object for the option functions; harmless for the others.
        page.win.web[ns][fn]({});
        const m = page.lastMessage();
        const label = ns + '.' + fn;
        assert.strictEqual(m.type, 'web.' + ns + '.' + fn, label);
        const id = /^(web[A-Za-z0-9]+Callback)_(\d+)_([0-9a-z]{0,9})$/.exec(m.callbackId);
        assert.ok(id, label + ': callback id ' + m.callbackId);
        assert.strictEqual(id[1], 'web' + cap(ns) + cap(fn) + 'Callback', label);
        const ms = Number(id[2]);
        assert.ok(ms >= before && ms <= Date.now(), label + ': time part');
        assert.strictEqual(typeof page.win[m.callbackId], 'function', label + ': callback installed');
      }
    }
    // Two calls never share an identifier.
    page.win.web.files.fileExists({});
    const first = page.lastMessage().callbackId;
    page.win.web.files.fileExists({});
    assert.notStrictEqual(page.lastMessage().callbackId, first);
  },

  async 'defaults and falsy options'() {
    const cases = [
      ['window.setSize', [{ width: 0, height: 0 }], { top: 0, left: 0, width: 800, height: 600 }],
      ['window.setSize', [{ top: 5, left: 6, width: 7, height: 8 }], { top: 5, left: 6, width: 7, height: 8 }],
      ['variables.setVar', ['count', 0], { varName: 'count', varValue: '' }],
      ['variables.setVar', [undefined, 'v'], { varName: '', varValue: 'v' }],
      ['variables.clearVariables', [], { variableNames: '' }],
      ['files.fetchToBase64', ['https://example.com/a.png'], { url: 'https://example.com/a.png', timeout: 30000, headers: {} }],
      ['files.fetchToBase64', [{ url: 'u', timeout: 0, headers: { A: '1' } }], { url: 'u', timeout: 30000, headers: { A: '1' } }],
      ['clipboard.writeText', ['hello'], { text: 'hello' }],
      ['clipboard.writeText', [{ text: 'opt' }], { text: 'opt' }],
      ['dialogs.saveFile', [], { title: 'Save File', fileName: '', fileTypes: 'All Files|*.*', overwritePrompt: true }],
      ['dialogs.saveFile', [{ overwritePrompt: false, title: '' }], { title: 'Save File', fileName: '', fileTypes: 'All Files|*.*', overwritePrompt: false }],
      ['dialogs.openFile', [{ multiSelect: 1 }], { title: 'Open File', fileName: '', fileTypes: 'All Files|*.*', multiSelect: true }],
      ['dialogs.selectFolder', [null], { title: 'Select Folder' }],
      ['files.download', [{}], { data: '', filename: 'download.bin', path: '', overwrite: false }],
      ['files.downloadFromUrl', [{ overwrite: null }], { url: '', filePath: '', overwrite: null, timeout: 30000, headers: {} }],
      ['shell.command', [{}], { command: '', workingDir: '', showWindow: false, windowBehavior: 3 }],
      ['shell.command', [{ windowBehavior: 0, showWindow: true }], { command: '', workingDir: '', showWindow: true, windowBehavior: 0 }],
      ['shell.execute', [{ arguments: '-v' }], { filePath: '', arguments: '-v', workingDir: '' }],
      ['system.notification', [{ name: 'n', title: 't', message: 'm' }], { name: 'n', title: 't', body: 'm' }],
      ['directory.listFiles', [{}], { dirPath: '', fileMask: '*.*', allDirs: false }],
      ['registry.writeValue', [{ keyPath: 'Software\\X', valueName: 'V' }], { rootKey: 'HKEY_CURRENT_USER', key: 'Software\\X', name: 'V', value: '', valueType: 'string' }],
      ['registry.keyExists', [{ rootKey: 'HKEY_CLASSES_ROOT' }], { rootKey: 'HKEY_CLASSES_ROOT', key: '' }],
      ['appMenu.createMenu', [{}], {}],
      ['appMenu.updateMenu', [{}], { items: [] }],
      ['window.setBorder', [{}], { border: 'sizeable' }],
      ['window.setRoundedCorners', [{}], { corners: 'off' }],
      ['window.setState', [{}], { state: 'normal' }],
      ['browser.navigate', [], {}],
      ['browser.navigate', ['https://example.com/'], { url: 'https://example.com/' }],
      ['browser.setZoom', [1.25], { zoomFactor: 1.25 }],
      ['styles.setStyle', ['GLOW'], { styleName: 'GLOW' }],
      ['app.getCmdArgs', [], {}],
    ];
    for (const [path, args, fields] of cases) {
      const { message } = call(path, args);
      assert.ok(message, path + ': nothing posted');
      const { type, callbackId, ...rest } = message;
      assert.deepStrictEqual(rest, fields, path + ' ' + JSON.stringify(args));
    }
  },

  async 'downloadBatch always sends a progress id'() {
    const { page, message } = call('files.downloadBatch', [{ downloads: [{ url: 'u', filePath: 'f' }] }]);
    assert.strictEqual(message.progressCallbackId, message.callbackId + '_progress');
    assert.deepStrictEqual(message.downloads, [{ url: 'u', filePath: 'f' }]);
    assert.strictEqual(message.parallel, 3);
    assert.strictEqual(message.timeout, 30000);
    assert.strictEqual(message.overwrite, false);
    assert.strictEqual(message.stopOnError, false);
    assert.strictEqual(page.win[message.progressCallbackId], undefined);
    // The host's progress call then finds no function and does nothing.
    page.run('if (window.' + message.progressCallbackId + ') window.' + message.progressCallbackId + '(1, 1, {});');
  },

  async 'bare-string commands'() {
    const page = makePage();
    for (const fn of ['getUserDesktopDir', 'getAppExeDir', 'getAppDataDir', 'getUserDocumentsDir', 'getTempDir']) {
      page.win.web.directory[fn]();
      assert.strictEqual(page.posted[page.posted.length - 1], 'web.directory.' + fn);
      assert.strictEqual(typeof page.win['webDirectory' + cap(fn) + 'Callback'], 'function');
    }
    const close = page.win.web.app.close();
    assert.strictEqual(page.posted[page.posted.length - 1], 'web.app.close');
    await resolvesTo(close, true, 'app.close resolves at once');
  },

  async 'a function needing options rejects without them'() {
    const page = makePage();
    const before = page.posted.length;
    const r = await settled(page.win.web.files.fileExists());
    assert.strictEqual(r.error && r.error.name, 'TypeError', 'type error');
    assert.strictEqual(page.posted.length, before, 'nothing posted');
    assert.deepStrictEqual(Object.keys(page.win).filter((k) => k.startsWith('webFilesFileExists')), [], 'no stale callback');
  },

  async 'readTextFile without the webview'() {
    const page = makePage({ noWebview: true });
    await rejectsWith(page.win.web.files.readTextFile({ filePath: 'a' }), 'WebView2 not available', 'readTextFile');
  },

  async 'existing namespace objects survive'() {
    const mine = () => 'mine';
    const page = makePage({
      before(win) {
        win.web = { custom: 1, files: { mine } };
      },
    });
    assert.strictEqual(page.win.web.custom, 1);
    assert.strictEqual(page.win.web.files.mine, mine);
    assert.strictEqual(typeof page.win.web.files.readTextFile, 'function');
  },

  async 'showAbout posts the About message'() {
    const page = makePage();
    page.run(inputs.showAbout);
    page.win.showAbout();
    assert.strictEqual(page.posted[page.posted.length - 1], 'UserMain.DisplayAbout');
  },
};

checks.settling = {
  async 'callbacks remove themselves and settle once'() {
    const { page, promise, message } = call('files.fileExists', [{ filePath: 'a' }]);
    page.reply('true');
    await resolvesTo(promise, true, 'fileExists');
    assert.strictEqual(page.win[message.callbackId], undefined);
  },

  async 'openFile replies'() {
    let c = call('dialogs.openFile', [{ multiSelect: true }]);
    c.page.reply("''");
    await resolvesTo(c.promise, [], 'multiSelect cancelled');
    c = call('dialogs.openFile', [{ multiSelect: true }]);
    // The dialog handler's single-quoted JSON text of C:\Docs\it's.txt.
    c.page.reply("'[\"C:\\\\\\\\Docs\\\\\\\\it\\'s.txt\"]'");
    await resolvesTo(c.promise, ["C:\\Docs\\it's.txt"], 'multiSelect path');
    c = call('dialogs.openFile', [{}]);
    c.page.reply('""');
    await resolvesTo(c.promise, '', 'single cancelled');
    c = call('dialogs.openFile', [{ multiSelect: true }]);
    c.page.reply("'not json'");
    assert.ok('error' in (await settled(c.promise)), 'unparsable multiSelect reply rejects');
  },

  async 'getCmdArgs splits at bars'() {
    let c = call('app.getCmdArgs');
    c.page.reply('""');
    await resolvesTo(c.promise, [], 'empty');
    c = call('app.getCmdArgs');
    c.page.reply('"--STYLE|GLOW|x"');
    await resolvesTo(c.promise, ['--STYLE', 'GLOW', 'x'], 'three');
  },

  async 'directory getters'() {
    const page = makePage();
    const failing = page.win.web.directory.getTempDir();
    page.run('window.webDirectoryGetTempDirCallback(null);');
    await rejectsWith(failing, 'Failed to get temporary directory', 'null reply');
    assert.strictEqual(page.win.webDirectoryGetTempDirCallback, undefined);
    const texts = {
      getUserDesktopDir: 'Failed to get desktop directory',
      getAppExeDir: 'Failed to get application executable directory',
      getAppDataDir: 'Failed to get application data directory',
      getUserDocumentsDir: 'Failed to get user documents directory',
    };
    for (const [fn, text] of Object.entries(texts)) {
      const p = page.win.web.directory[fn]();
      page.run('window.webDirectory' + cap(fn) + 'Callback(null);');
      await rejectsWith(p, text, fn);
    }
    const ok = page.win.web.directory.getAppExeDir();
    page.run('window.webDirectoryGetAppExeDirCallback("/opt/app/");');
    await resolvesTo(ok, '/opt/app/', 'path reply');
  },

  async 'object replies'() {
    let c = call('files.extractFile', [{ sourceFile: 'a', targetFile: 'b' }]);
    c.page.replyScript(inputs.replies.successObject);
    await resolvesTo(c.promise, { success: true, path: 'C:\\out\\a.bin' }, 'success');
    c = call('files.download', [{ data: 'x' }]);
    c.page.replyScript(inputs.replies.failureObject);
    await rejectsWith(c.promise, 'disk "full"\r\nnext', 'failure');
    c = call('files.downloadFromUrl', [{}]);
    c.page.reply('');
    await rejectsWith(c.promise, 'Unknown error occurred', 'no object');
  },

  async 'guarded Base64 reply'() {
    const c = call('files.fetchToBase64', ['https://example.com/x']);
    const template = inputs.replies.guardedBase64;
    c.page.replyScript(template);
    await resolvesTo(c.promise, 'QUJDREVG', 'guarded');
    // Once the callback is gone the same reply does no harm.
    c.page.run(template.split('%ID%').join(c.message.callbackId));
  },

  async 'error texts arrive intact'() {
    let c = call('files.readFileAsBase64', [{ filePath: 'x' }]);
    c.page.replyScript(inputs.replies.escapedError);
    await rejectsWith(c.promise, inputs.replies.escapedErrorText, 'escaped error');
    c = call('clipboard.readText');
    c.page.replyScript(inputs.replies.foldedText);
    await resolvesTo(c.promise, 'a\nb\nc\nd "q" \\', 'folded');
    c = call('files.writeFileAsBase64', [{ filePath: 'x', data: 'QQ==' }]);
    c.page.reply('true, null');
    await resolvesTo(c.promise, true, 'write ok');
    c = call('clipboard.writeText', ['t']);
    c.page.reply('false, "no clipboard"');
    await rejectsWith(c.promise, 'no clipboard', 'clipboard failure');
  },

  async 'variables'() {
    let c = call('variables.setVar', ['a', 'b']);
    c.page.reply('true');
    await resolvesTo(c.promise, true, 'setVar ok');
    c = call('variables.setVar', ['a', 'b']);
    c.page.reply('false, "bad name"');
    await rejectsWith(c.promise, 'bad name', 'setVar failure');
    c = call('variables.setVar', ['a', 'b']);
    c.page.reply('false');
    await rejectsWith(c.promise, 'Failed to set variable', 'setVar fallback');
    c = call('variables.getVar', ['missing']);
    c.page.reply('null');
    await resolvesTo(c.promise, null, 'getVar missing');
    c = call('variables.getAllVars');
    c.page.reply('"", null');
    await resolvesTo(c.promise, [], 'getAllVars empty');
    c = call('variables.getAllVars');
    c.page.reply('"{\\"a\\":\\"1\\"}"');
    await resolvesTo(c.promise, { a: '1' }, 'getAllVars object');
    c = call('variables.getAllVars');
    c.page.reply('"{oops"');
    const r = await settled(c.promise);
    assert.ok(r.error && r.error.message.startsWith('Failed to parse variables JSON: '), 'parse failure');
    c = call('variables.getAllVars');
    c.page.reply('null, "store gone"');
    await rejectsWith(c.promise, 'store gone', 'getAllVars error');
  },

  async 'listFiles'() {
    let c = call('directory.listFiles', [{ dirPath: '/x' }]);
    c.page.reply('');
    await resolvesTo(c.promise, [], 'missing array');
    assert.strictEqual(c.page.win[c.message.callbackId], undefined, 'deleted after settling');
    c = call('directory.listFiles', [{ dirPath: '/x' }]);
    c.page.reply('[{"name":"a"}]');
    await resolvesTo(c.promise, [{ name: 'a' }], 'array');
    c = call('directory.listFiles', [{ dirPath: '/x' }]);
    c.page.reply('[], "Directory not found"');
    await rejectsWith(c.promise, 'Directory not found', 'error');
  },

  async 'registry, menus and system info'() {
    let c = call('registry.readValue', [{ keyPath: 'K', valueName: 'V' }]);
    c.page.reply('true, "value"');
    await resolvesTo(c.promise, 'value', 'registry second argument');
    c = call('registry.readValue', [{ keyPath: 'K', valueName: 'V' }]);
    c.page.reply('false, "Registry key path is required"');
    await resolvesTo(c.promise, 'Registry key path is required', 'registry ignores the first');
    c = call('appMenu.createMenu', [{ items: [] }]);
    c.page.reply('false');
    await rejectsWith(c.promise, 'Failed to create menu', 'appMenu fallback');
    c = call('trayMenu.createMenu', [{ items: [] }]);
    c.page.reply('false');
    await rejectsWith(c.promise, 'Failed to create tray menu', 'trayMenu fallback');
    c = call('trayMenu.createMenu', [{ items: [] }]);
    c.page.reply('true, "ok"');
    await resolvesTo(c.promise, 'ok', 'trayMenu ok');
    c = call('system.getSysInfo');
    c.page.reply('null');
    await rejectsWith(c.promise, 'Failed to retrieve system information', 'sysinfo');
    c = call('system.getSysInfo');
    c.page.reply('{os: "Linux"}');
    await resolvesTo(c.promise, { os: 'Linux' }, 'sysinfo ok');
  },

  async 'downloadBatch progress and result'() {
    const progress = [];
    const c = call('files.downloadBatch', [{ downloads: [{}, {}], onProgress: (...a) => progress.push(a) }]);
    const pid = c.message.progressCallbackId;
    c.page.run('if (window.' + pid + ') window.' + pid + '(1, 2, {filename: "a.bin", success: true});');
    assert.deepStrictEqual(plain(progress), [[1, 2, { filename: 'a.bin', success: true }]]);
    c.page.reply('[{"success":true},{"success":false}]');
    await resolvesTo(c.promise, [{ success: true }, { success: false }], 'results');
    assert.strictEqual(c.page.win[pid], undefined, 'progress callback removed');
    assert.strictEqual(c.page.win[c.message.callbackId], undefined, 'callback removed');
  },
};

checks.events = {
  async 'hooks are reset by a second run'() {
    const hooks = ['onNotificationClick', 'onAppMenuItemClick', 'onTrayMenuItemClick', 'onFileDrop', 'onCloseQuery'];
    const page = makePage();
    for (const h of hooks) {
      assert.strictEqual(page.win.web.events[h], null, h);
      page.win.web.events[h] = () => h;
    }
    const files = page.win.web.files;
    files.extra = 1;
    page.run(inputs.api);
    for (const h of hooks) assert.strictEqual(page.win.web.events[h], null, h + ' after second run');
    assert.strictEqual(page.win.web.files, files, 'namespace kept');
    assert.strictEqual(page.win.web.files.extra, 1);
  },

  async 'close-query listener'() {
    const page = makePage();
    assert.strictEqual(page.listeners.filter((l) => l.type === 'message').length, 1);
    page.fire('something else');
    page.fire('web.events.closeQuery');
    assert.deepStrictEqual(page.posted, ['web.app.close'], 'no hook: the app closes');
    let asked = 0;
    page.win.web.events.onCloseQuery = () => asked++;
    page.fire('web.events.closeQuery');
    assert.strictEqual(asked, 1);
    assert.deepStrictEqual(page.posted, ['web.app.close'], 'hook set: nothing posted');
    // No listener without the webview.
    const bare = makePage({ noWebview: true });
    assert.strictEqual(typeof bare.win.web.app.close, 'function');
  },

  async 'the host triggered close query'() {
    const page = makePage();
    page.run(inputs.triggerCloseQuery); // no hook: nothing happens
    assert.deepStrictEqual(page.posted, []);
    let asked = 0;
    page.win.web.events.onCloseQuery = () => asked++;
    page.run(inputs.triggerCloseQuery);
    assert.strictEqual(asked, 1);
    const empty = makePage({ script: false });
    empty.run(inputs.triggerCloseQuery); // no window.web at all
  },
};

// ---------------------------------------------------------------- fetch shim

// Like the browser's, the fake request keeps status and statusText as
// accessors on its prototype, so the wrapper's reading of them is exercised.
function makeFakeXHR(responses, xhrs) {
  class FakeXHR {
    constructor() {
      this.headers = {};
      this._status = 0;
      this._statusText = '';
      this.responseURL = '';
      this.response = null;
      xhrs.push(this);
    }
    get status() {
      return this._status;
    }
    get statusText() {
      return this._statusText;
    }
    open(method, url, async) {
      Object.assign(this, { method, url, async });
    }
    setRequestHeader(name, value) {
      this.headers[name] = value;
    }
    getAllResponseHeaders() {
      const r = this.responseURL && responses[this.url];
      return r && r.headers ? Object.entries(r.headers).map(([k, v]) => k + ': ' + v).join('\r\n') + '\r\n' : '';
    }
    getResponseHeader(name) {
      const r = this.responseURL && responses[this.url];
      if (!r || !r.headers) return null;
      const key = Object.keys(r.headers).find((k) => k.toLowerCase() === name.toLowerCase());
      return key === undefined ? null : r.headers[key];
    }
    abort() {
      this.aborted = true;
      if (this.onabort) this.onabort();
    }
    send(body) {
      this.body = body;
      const r = responses[this.url];
      setTimeout(() => {
        if (this.aborted) return;
        if (!r || r.fail) {
          this.onerror();
          return;
        }
        this.responseURL = this.url;
        this._status = r.status;
        this._statusText = r.statusText || '';
        this.response = new TextEncoder().encode(r.body || '').buffer;
        this.onload();
      }, 0);
    }
  }
  return FakeXHR;
}

// `href` is the document's address; with `worker`, the shim runs in a
// worker-like global: `self` and `location`, no `window` or `document`.
function makeFetchPage(href, responses, { worker = false } = {}) {
  const xhrs = [];
  const originalCalls = [];
  const FakeXHR = makeFakeXHR(responses, xhrs);
  const originalFetch = function (...args) {
    originalCalls.push(args);
    return Promise.resolve('original');
  };
  const setUp = (global) => {
    global.location = { href };
    global.XMLHttpRequest = FakeXHR;
    global.fetch = originalFetch;
    global.AbortController = AbortController;
  };
  if (worker) {
    const global = { URL, Response, Headers, DOMException, TextDecoder, setTimeout };
    global.self = global;
    setUp(global);
    vm.createContext(global);
    const page = { win: global, run: (code) => vm.runInContext(code, global) };
    page.run(inputs.fetchShim);
    return { page, xhrs, originalCalls, originalFetch, FakeXHR };
  }
  const page = makePage({ script: inputs.fetchShim, before: setUp });
  return { page, xhrs, originalCalls, originalFetch, FakeXHR };
}

checks.fetch = {
  async 'packaged addresses go through XMLHttpRequest'() {
    const responses = {
      'app://content/data/a.json': { status: 200, statusText: 'OK', body: '{"a":1}', headers: { 'Content-Type': 'application/json' } },
      'app://content/img/x.bin': { status: 0, body: 'AB', headers: { 'content-type': 'application/octet-stream' } },
      'app://content/missing': { fail: true },
      'app://content/notfound': { status: 404, statusText: 'Not Found', body: 'no' },
    };
    const { page, xhrs, originalCalls } = makeFetchPage('app://content/index.html', responses);
    const fetch = page.win.fetch;

    let r = await fetch('data/a.json');
    assert.strictEqual(xhrs[0].url, 'app://content/data/a.json');
    assert.strictEqual(xhrs[0].method, 'GET');
    assert.strictEqual(xhrs[0].responseType, 'arraybuffer');
    assert.strictEqual(r.status, 200);
    assert.strictEqual(r.ok, true);
    assert.strictEqual(r.statusText, 'OK');
    assert.strictEqual(r.headers.get('Content-Type'), 'application/json');
    assert.strictEqual(r.url, 'app://content/data/a.json');
    assert.deepStrictEqual(await r.json(), { a: 1 });

    // Status 0 of a delivered body reads as 200.
    r = await fetch(new URL('app://content/img/x.bin'));
    assert.strictEqual(r.status, 200);
    assert.strictEqual(r.headers.get('content-type'), 'application/octet-stream');
    assert.deepStrictEqual([...new Uint8Array(await r.arrayBuffer())], [65, 66]);

    r = await fetch('app://content/notfound');
    assert.strictEqual(r.status, 404);
    assert.strictEqual(r.ok, false);

    const failed = await settled(fetch('/missing'));
    assert.strictEqual(failed.error && failed.error.name, 'TypeError', 'network failure rejects with TypeError');

    await fetch({ url: 'app://content/data/a.json', method: 'POST', headers: new Headers({ 'X-A': '1' }) });
    let last = xhrs[xhrs.length - 1];
    assert.strictEqual(last.method, 'POST');
    assert.strictEqual(last.headers['x-a'], '1');
    await fetch('data/a.json', { method: 'PUT', headers: { 'X-B': '2' }, body: 'payload' });
    last = xhrs[xhrs.length - 1];
    assert.strictEqual(last.method, 'PUT');
    assert.strictEqual(last.headers['x-b'], '2');
    assert.strictEqual(last.body, 'payload');

    assert.strictEqual(originalCalls.length, 0, 'the original fetch was not used');
  },

  async 'other addresses go to the original fetch'() {
    const { page, xhrs, originalCalls } = makeFetchPage('app://content/index.html', {});
    const init = { method: 'GET' };
    assert.strictEqual(await page.win.fetch('https://example.com/a', init), 'original');
    assert.deepStrictEqual(originalCalls[0], ['https://example.com/a', init]);
    // On a page served over https, relative addresses are not packaged.
    const other = makeFetchPage('https://example.com/app/', {});
    assert.strictEqual(await other.page.win.fetch('data/a.json'), 'original');
    assert.deepStrictEqual(other.originalCalls[0], ['data/a.json']);
    assert.strictEqual(xhrs.length + other.xhrs.length, 0);
  },

  async 'a missing packaged file reads as 404'() {
    const marker = { status: 200, body: '', headers: { 'Content-Type': 'application/x-brennimar-not-found' } };
    const responses = {
      'app://content/missing.json': marker,
      'app://content/data.json': { status: 200, body: '{"b":2}', headers: { 'Content-Type': 'application/json' } },
      'app://content/gone': { fail: true },
    };
    const { page, xhrs, FakeXHR } = makeFetchPage('app://content/index.html', responses);
    const r = await page.win.fetch('missing.json');
    assert.strictEqual(r.status, 404);
    assert.strictEqual(r.ok, false);
    assert.strictEqual(r.statusText, 'Not Found');
    assert.strictEqual(r.headers.get('Content-Type'), 'text/plain', 'the marker does not show');
    assert.strictEqual(await r.text(), '');

    // XMLHttpRequest itself, as a page uses it.
    const xhr = new FakeXHR();
    xhr.open('GET', 'app://content/missing.json', true);
    assert.strictEqual(xhr.status, 0, 'nothing answered yet');
    const loaded = await new Promise((resolve) => {
      xhr.onload = () => resolve({ status: xhr.status, statusText: xhr.statusText });
      xhr.onerror = () => resolve('error');
      xhr.send(null);
    });
    assert.deepStrictEqual(loaded, { status: 404, statusText: 'Not Found' });
    assert.strictEqual(xhr.getResponseHeader('content-type'), 'text/plain');
    assert.strictEqual(xhr.getAllResponseHeaders(), 'Content-Type: text/plain\r\n');

    // A file that is there, and a real network failure, stay as they were.
    const ok = await page.win.fetch('data.json');
    assert.strictEqual(ok.status, 200);
    assert.strictEqual(ok.headers.get('Content-Type'), 'application/json');
    const failed = await settled(page.win.fetch('gone'));
    assert.strictEqual(failed.error && failed.error.name, 'TypeError', 'a network failure still rejects');
    // The marker means nothing outside the packaged scheme.
    const foreign = new FakeXHR();
    responses['https://example.com/x'] = marker;
    foreign.open('GET', 'https://example.com/x', true);
    await new Promise((resolve) => {
      foreign.onload = resolve;
      foreign.send(null);
    });
    assert.strictEqual(foreign.status, 200);
    assert.strictEqual(xhrs.length, 5);
    // Only its own packaged requests ask the host for the not-found answer.
    const asked = xhrs.map((x) => x.headers['X-Brennimar-Reads-Not-Found'] || null);
    assert.deepStrictEqual(asked, ['1', '1', '1', '1', null]);
    const other = new FakeXHR();
    other.open('GET', 'app://popup/a.json', true);
    other.onerror = () => {};
    other.send(null);
    assert.strictEqual(other.headers['X-Brennimar-Reads-Not-Found'], undefined, 'another packaged origin');
  },

  async 'disk addresses and worker scopes'() {
    const responses = {
      'app://content/home/u/data.json': { status: 200, body: 'disk', headers: {} },
      'app://content/w/data.json': { status: 200, body: 'worker', headers: {} },
    };
    const { page, xhrs, originalCalls } = makeFetchPage('app://content/index.html', responses);
    const r = await page.win.fetch('file:///home/u/data.json');
    assert.strictEqual(xhrs[0].url, 'app://content/home/u/data.json');
    assert.strictEqual(await r.text(), 'disk');

    // A worker: no window, no document; relative to its own address.
    const worker = makeFetchPage('app://content/w/worker.js', responses, { worker: true });
    assert.strictEqual(typeof worker.page.win.fetch, 'function');
    assert.ok(worker.page.win.fetch.__packagedFetch, 'installed in the worker');
    const w = await worker.page.win.fetch('data.json');
    assert.strictEqual(worker.xhrs[0].url, 'app://content/w/data.json');
    assert.strictEqual(await w.text(), 'worker');
    assert.strictEqual(await worker.page.win.fetch('https://example.com/'), 'original');
    assert.strictEqual(worker.originalCalls.length, 1);
    assert.strictEqual(originalCalls.length, 0);
    // Strict code around it changes nothing, and it is one line.
    assert.ok(!inputs.fetchShim.includes('\n'), 'one line');
    const strict = makeFetchPage('app://content/s.js', responses, { worker: true });
    strict.page.run('"use strict";' + inputs.fetchShim);
    assert.ok(strict.page.win.fetch.__packagedFetch);
  },

  async 'abort and double installation'() {
    const { page, originalFetch } = makeFetchPage('app://content/', { 'app://content/a': { status: 200, body: 'x' } });
    const wrapped = page.win.fetch;
    assert.notStrictEqual(wrapped, originalFetch);
    page.run(inputs.fetchShim);
    assert.strictEqual(page.win.fetch, wrapped, 'installed once');
    const controller = new AbortController();
    controller.abort();
    const r = await settled(wrapped('a', { signal: controller.signal }));
    assert.strictEqual(r.error && r.error.name, 'AbortError');
    const later = new AbortController();
    const p = wrapped('a', { signal: later.signal });
    later.abort();
    const r2 = await settled(p);
    assert.strictEqual(r2.error && r2.error.name, 'AbortError');
  },
};

// ---------------------------------------------------------------- runner

(async () => {
  const selected = checks[group];
  if (!selected) {
    console.log('unknown group ' + group);
    process.exit(2);
  }
  let failures = 0;
  for (const [name, fn] of Object.entries(selected)) {
    try {
      await fn();
    } catch (e) {
      failures++;
      console.log('FAIL ' + group + ': ' + name + ': ' + (e && e.stack ? e.stack : e));
    }
  }
  process.exit(failures ? 1 : 0);
})();
