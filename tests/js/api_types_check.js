// Compares the page API script with its TypeScript declarations (web.d.ts):
// every member the script puts on window.web must be declared, every
// declared member must be there, and each must be of the same kind (a
// function, or an event hook the script leaves null).
//
//   node api_types_check.js drift <folder>
//
// <folder> holds api.js (the page API script) and web.d.ts. Exit status 0
// when the real pair agrees and the drift check reports every one-sided
// change made to it; failures are printed one per line.
'use strict';

const vm = require('vm');
const fs = require('fs');
const path = require('path');
const childProcess = require('child_process');

// The TypeScript module: node's own resolution, else the one the `tsc`
// command runs (Debian installs it outside node's search path).
function loadTypeScript() {
  try {
    return require('typescript');
  } catch (e) {
    const tsc = childProcess.execFileSync('sh', ['-c', 'command -v tsc'], { encoding: 'utf8' }).trim();
    return require(path.dirname(path.dirname(fs.realpathSync(tsc))));
  }
}

const ts = loadTypeScript();

// "ns" and "ns.member" of window.web as the script builds it, each with its
// kind: 'namespace', 'function' or 'hook' (a member left null).
function scriptMembers(script) {
  const sandbox = {
    chrome: { webview: { postMessage() {}, addEventListener() {} } },
  };
  sandbox.window = sandbox;
  vm.createContext(sandbox);
  vm.runInContext(script, sandbox);
  const out = new Map();
  for (const [ns, members] of Object.entries(sandbox.web || {})) {
    out.set(ns, 'namespace');
    for (const [name, value] of Object.entries(members)) {
      out.set(ns + '.' + name, typeof value === 'function' ? 'function' : value === null ? 'hook' : typeof value);
    }
  }
  return out;
}

// The same for the type of `declare var web` in the declarations. Errors in
// the declarations themselves are thrown.
function declaredMembers(declarations) {
  const fileName = '/virtual/web.d.ts';
  const options = { noEmit: true, strict: true, target: ts.ScriptTarget.ES2017, lib: ['lib.es2017.d.ts'], types: [] };
  const host = ts.createCompilerHost(options);
  const getSourceFile = host.getSourceFile;
  host.getSourceFile = (name, version, ...rest) =>
    name === fileName ? ts.createSourceFile(name, declarations, version, true) : getSourceFile(name, version, ...rest);
  const fileExists = host.fileExists;
  host.fileExists = (name) => name === fileName || fileExists(name);
  const program = ts.createProgram([fileName], options, host);
  const diagnostics = ts.getPreEmitDiagnostics(program, program.getSourceFile(fileName));
  if (diagnostics.length) {
    throw new Error('the declarations do not compile: ' +
      diagnostics.map((d) => ts.flattenDiagnosticMessageText(d.messageText, ' ')).join('; '));
  }
  const checker = program.getTypeChecker();
  const source = program.getSourceFile(fileName);
  let webDeclaration = null;
  for (const statement of source.statements) {
    if (!ts.isVariableStatement(statement)) continue;
    for (const d of statement.declarationList.declarations) if (d.name.getText() === 'web') webDeclaration = d;
  }
  if (!webDeclaration) throw new Error('the declarations have no `declare var web`');

  const kindOf = (type) => {
    if (type.getCallSignatures().length > 0) return 'function';
    if (type.isUnion() && type.types.some((t) => t.flags & ts.TypeFlags.Null)) return 'hook';
    return checker.typeToString(type);
  };
  const out = new Map();
  const webType = checker.getTypeAtLocation(webDeclaration.name);
  for (const ns of checker.getPropertiesOfType(webType)) {
    out.set(ns.name, 'namespace');
    const nsType = checker.getTypeOfSymbolAtLocation(ns, webDeclaration);
    for (const member of checker.getPropertiesOfType(nsType)) {
      out.set(ns.name + '.' + member.name, kindOf(checker.getTypeOfSymbolAtLocation(member, webDeclaration)));
    }
  }
  return out;
}

// What differs between the page API script and its declarations.
function apiDrift(script, declarations) {
  const inScript = scriptMembers(script);
  const declared = declaredMembers(declarations);
  const drift = { missingFromDeclarations: [], missingFromScript: [], kindDiffers: [] };
  for (const [name, kind] of inScript) {
    if (!declared.has(name)) drift.missingFromDeclarations.push(name);
    else if (declared.get(name) !== kind) drift.kindDiffers.push(name + ': ' + kind + ' in the script, ' + declared.get(name) + ' declared');
  }
  for (const name of declared.keys()) if (!inScript.has(name)) drift.missingFromScript.push(name);
  return drift;
}

const none = { missingFromDeclarations: [], missingFromScript: [], kindDiffers: [] };

// Each case changes one side and names the drift it must cause.
function driftCases(script, declarations) {
  const addToInterface = (iface, member) => {
    const head = '  interface ' + iface + ' {\n';
    if (!declarations.includes(head)) throw new Error('no interface ' + iface + ' in the declarations');
    return declarations.replace(head, head + '    ' + member + '\n');
  };
  const removeFromInterface = (line) => {
    if (!declarations.includes(line)) throw new Error('no line ' + line + ' in the declarations');
    return declarations.replace(line, '');
  };
  return [
    { name: 'the real pair', script, declarations, expected: none },
    {
      name: 'a command only in the script',
      script: script + '\r\nwindow.web.files.extraCommand = function(options) { return Promise.resolve(options); };',
      declarations,
      expected: { ...none, missingFromDeclarations: ['files.extraCommand'] },
    },
    {
      name: 'a command only in the declarations',
      script,
      declarations: addToInterface('Files', 'extraDeclared(options: { a: string }): Promise<void>;'),
      expected: { ...none, missingFromScript: ['files.extraDeclared'] },
    },
    {
      name: 'a command gone from the script',
      script: script + '\r\ndelete window.web.variables.getVar;',
      declarations,
      expected: { ...none, missingFromScript: ['variables.getVar'] },
    },
    {
      name: 'a command gone from the declarations',
      script,
      declarations: removeFromInterface('    getZoom(): Promise<string | null>;\n'),
      expected: { ...none, missingFromDeclarations: ['browser.getZoom'] },
    },
    {
      name: 'a namespace only in the script',
      script: script + '\r\nwindow.web.extra = { ping: function() {} };',
      declarations,
      expected: { ...none, missingFromDeclarations: ['extra', 'extra.ping'] },
    },
    {
      name: 'an event hook made a function in the script',
      script: script + '\r\nwindow.web.events.onFileDrop = function() {};',
      declarations,
      expected: { ...none, kindDiffers: ['events.onFileDrop: function in the script, hook declared'] },
    },
    {
      name: 'a hook declared where the script has a command',
      script,
      declarations: addToInterface('Styles', 'getStyle: (() => void) | null;').replace(
        '    getStyle(): Promise<string>;\n', ''),
      expected: { ...none, kindDiffers: ['styles.getStyle: function in the script, hook declared'] },
    },
  ];
}

function main() {
  const [group, folder] = process.argv.slice(2);
  if (group !== 'drift') {
    console.log('unknown group ' + group);
    process.exit(2);
  }
  const script = fs.readFileSync(path.join(folder, 'api.js'), 'utf8');
  const declarations = fs.readFileSync(path.join(folder, 'web.d.ts'), 'utf8');
  let failed = 0;
  for (const c of driftCases(script, declarations)) {
    try {
      const got = apiDrift(c.script, c.declarations);
      const expected = JSON.stringify(c.expected);
      if (JSON.stringify(got) !== expected) {
        failed++;
        console.log(c.name + ': drift ' + JSON.stringify(got) + ', expected ' + expected);
      }
    } catch (e) {
      failed++;
      console.log(c.name + ': ' + (e && e.stack ? e.stack : e));
    }
  }
  process.exit(failed ? 1 : 0);
}

module.exports = { apiDrift };

if (require.main === module) main();
