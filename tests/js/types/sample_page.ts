/// <reference path="web.d.ts" />
// A page script written against the page API's declarations, as an author
// would write one; the test compiles it with `tsc --noEmit --strict`. Each
// line after a @ts-expect-error comment is a mistake the declarations must
// catch: the compile fails when one of them is accepted.

async function saveNotes(text: string): Promise<boolean> {
  const path: string = await web.dialogs.saveFile({ title: 'Save notes', fileTypes: 'Text|*.txt|All Files|*.*' });
  if (path === '') return false;
  return web.files.writeTextFile({ filePath: path, contents: text });
}

async function chooseFiles(): Promise<number> {
  const several: string[] = await web.dialogs.openFile({ multiSelect: true });
  const one: string = await web.dialogs.openFile();
  const folder: string = await web.dialogs.selectFolder({ title: 'Where to?' });
  return several.length + one.length + folder.length;
}

async function workWithFiles(): Promise<void> {
  const exists: boolean = await window.web.files.fileExists({ filePath: 'data/notes.txt' });
  const size: number = await web.files.fileSize({ filePath: 'data/notes.txt' });
  const text: string = await web.files.readTextFile({ filePath: 'data/notes.txt' });
  await web.files.fileCopy({ sourceFile: 'a.txt', destinationFile: 'b.txt' });
  await web.files.fileRename({ oldFileName: 'b.txt', newFileName: 'c.txt' });
  const extracted = await web.files.extractFile({ sourceFile: 'data/template.db', targetFile: 'template.db' });
  const body: string = await web.files.fetchToBase64('https://example.org/');
  const again: string = await web.files.fetchToBase64({ url: 'https://example.org/', timeout: 5000 });
  const saved = await web.files.downloadFromUrl({ url: 'https://example.org/a.zip', filePath: '/tmp/a.zip' });
  const stored = await web.files.download({ data: btoa('hello'), filename: 'hello.txt', overwrite: true });
  const results = await web.files.downloadBatch({
    downloads: [{ url: 'https://example.org/a', filePath: '/tmp/a' }],
    stopOnError: true,
    onProgress: (completed, total, current) => console.log(completed / total, current.filename, current.success),
  });
  const failures = results.filter((r) => !r.success).map((r) => r.error ?? 'unknown');
  const bytes: string = await web.files.readFileAsBase64({ filePath: 'logo.png' });
  await web.files.writeFileAsBase64({ filePath: 'copy.png', data: bytes });
  console.log(exists, size, text, extracted.success, body, again, saved.size + saved.contentType, stored.path, failures);
}

async function workWithFolders(): Promise<string[]> {
  const data: string = await web.directory.getAppDataDir();
  if (!(await web.directory.dirExists({ dirPath: data + 'cache' }))) await web.directory.createDir({ dirPath: data + 'cache' });
  return web.directory.listFiles({ dirPath: data, fileMask: '*.json', allDirs: true });
}

async function workWithTheSystem(): Promise<void> {
  const info = await web.system.getSysInfo();
  const output: string | null = await web.shell.command({ command: 'ls -l', workingDir: '/tmp' });
  await web.shell.execute({ filePath: 'https://example.org/' });
  await web.shell.showInExplorer({ filePath: '/tmp' });
  await web.clipboard.writeText('plain text');
  await web.clipboard.writeText({ text: 'in an object' });
  const pasted: string = await web.clipboard.readText();
  await web.system.notification({ name: 'done', title: 'Finished', message: 'All files are saved.' });
  web.events.onNotificationClick = (name) => console.log(name.toUpperCase());
  web.events.onCloseQuery = () => {
    web.app.close();
  };
  web.events.onCloseQuery = null;
  console.log(info.computerName, info.totalPhysicalMemory, output ?? 'not started', pasted);
}

async function workWithValues(): Promise<void> {
  await web.variables.setVar('user', 'ann');
  const user: string | null = await web.variables.getVar('user');
  const all = await web.variables.getAllVars();
  await web.variables.saveVariables('vars.dat');
  await web.variables.clearVariables();
  await web.variables.clearVariables('user|other');
  const stored: string = await web.registry.readValue({ keyPath: 'Software\\Demo', valueName: 'theme' });
  const written: boolean | string = await web.registry.writeValue({ keyPath: 'Software\\Demo', valueName: 'theme', value: 'dark' });
  const args: string[] = await web.app.getCmdArgs();
  console.log(user, all.map((v) => v.key + '=' + v.value), stored, written, args);
  showAbout();
}

async function mistakes(): Promise<void> {
  // @ts-expect-error filePath is required
  await web.files.readTextFile({});
  // @ts-expect-error the options object is required
  await web.files.fileExists();
  // @ts-expect-error a misspelt option
  await web.files.fileExists({ filepath: 'a.txt' });
  // @ts-expect-error no such function
  await web.files.readFile({ filePath: 'a.txt' });
  // @ts-expect-error contents is text
  await web.files.writeTextFile({ filePath: 'a.txt', contents: true });
  // @ts-expect-error without multiSelect the dialog gives one path
  const paths: string[] = await web.dialogs.openFile({ title: 'One file' });
  // @ts-expect-error getVar takes the name itself
  await web.variables.getVar({ name: 'user' });
  // @ts-expect-error a variable may be missing
  const value: string = await web.variables.getVar('user');
  // @ts-expect-error a file size is a number
  const size: string = await web.files.fileSize({ filePath: 'a.txt' });
  // @ts-expect-error the hook gets the notification's name
  web.events.onNotificationClick = (name: number) => console.log(name);
  // @ts-expect-error download items need a file path
  await web.files.downloadBatch({ downloads: [{ url: 'https://example.org/' }] });
  console.log(paths, value, size);
}

// The fixed words of the window and the menus' items.
async function windowAndMenus(): Promise<void> {
  await web.window.setState({ state: 'maximized' });
  await web.window.setBorder({ border: 'none' });
  await web.window.setRoundedCorners({ corners: 'small' });
  const items: Brennimar.MenuItem[] = [
    { id: 1, caption: '&File', items: [{ id: 10, caption: 'Open', image: '/img/open.png' }, { separator: true }] },
  ];
  await web.appMenu.createMenu({ items: JSON.stringify(items) });
  await web.trayMenu.createMenu({ items: JSON.stringify(items) });
  // @ts-expect-error full screen is no window state
  await web.window.setState({ state: 'fullscreen' });
  // @ts-expect-error a misspelt border
  await web.window.setBorder({ border: 'nonee' });
  // @ts-expect-error no such corner preference
  await web.window.setRoundedCorners({ corners: 'round' });
  // @ts-expect-error a menu needs its items
  await web.appMenu.createMenu({});
  // @ts-expect-error a tray menu needs its items
  await web.trayMenu.createMenu({});
  // @ts-expect-error an item's id is a number
  const wrong: Brennimar.MenuItem = { id: '1', caption: 'Open' };
  console.log(wrong);
}
