// Measures page → host → page round trips over window.chrome.webview. The
// host answers "web.variables.getVar" for a variable that does not exist by
// calling the callback with null, the cheapest full round trip there is.
(function () {
  const report = (tag, value) => console.log('BENCH ' + tag + ' ' + JSON.stringify(value));
  let seq = 0;
  function call() {
    return new Promise((resolve) => {
      const id = 'benchCb_' + (++seq) + '_' + Math.random().toString(36).substr(2, 6);
      window[id] = (v) => { delete window[id]; resolve(v); };
      window.chrome.webview.postMessage(JSON.stringify({ type: 'web.variables.getVar', callbackId: id, varName: 'nothing' }));
    });
  }
  async function run() {
    report('loaded', Date.now());
    const params = new URLSearchParams(location.search);
    const sequential = Number(params.get('sequential') || 1000);
    const parallel = Number(params.get('parallel') || 10000);
    for (let i = 0; i < 20; ++i) await call(); // warm up
    let t = performance.now();
    for (let i = 0; i < sequential; ++i) await call();
    const seqMs = (performance.now() - t) / sequential;
    t = performance.now();
    await Promise.all(Array.from({ length: parallel }, call));
    const parMs = (performance.now() - t) / parallel;
    report('result', { sequentialMeanMs: seqMs, parallelMeanMs: parMs });
    document.getElementById('state').textContent = 'done';
    report('done', true);
  }
  function start() {
    if (!window.chrome || !window.chrome.webview) return setTimeout(start, 5);
    run();
  }
  window.addEventListener('load', start);
})();
