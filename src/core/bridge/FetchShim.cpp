// The fetch() wrapper for packaged content. The browser's own fetch cannot
// reach the host's custom "app:" scheme, while XMLHttpRequest can; the
// wrapper loads packaged addresses with XMLHttpRequest and hands back a
// Response built from it, and passes every other request on unchanged.
#include "bridge/WebAPIGenerator.h"

std::string TWebAPIGenerator::GenerateFetchShim() {
  return R"JS((function() {
  if (typeof window.fetch !== 'function' || window.fetch.__packagedFetch) {
    return;
  }
  var originalFetch = window.fetch;
  var nullBodyStatus = [101, 204, 205, 304];

  function baseUrl() {
    if (window.document && window.document.baseURI) {
      return window.document.baseURI;
    }
    return window.location ? window.location.href : undefined;
  }

  function isRequest(input) {
    return input !== null && typeof input === 'object' && typeof input.url === 'string';
  }

  // The absolute address when the request is for packaged content, else null.
  function packagedUrl(input) {
    var raw = isRequest(input) ? input.url : String(input);
    try {
      var url = new URL(raw, baseUrl());
      return url.protocol === 'app:' ? url.href : null;
    } catch (e) {
      return null;
    }
  }

  function abortError() {
    try {
      return new DOMException('The user aborted a request.', 'AbortError');
    } catch (e) {
      var error = new Error('The user aborted a request.');
      error.name = 'AbortError';
      return error;
    }
  }

  function responseHeaders(xhr) {
    var headers = new Headers();
    (xhr.getAllResponseHeaders() || '').split(/\r?\n/).forEach(function(line) {
      var colon = line.indexOf(':');
      if (colon > 0) {
        try {
          headers.append(line.slice(0, colon).trim(), line.slice(colon + 1).trim());
        } catch (e) {
        }
      }
    });
    var type = xhr.getResponseHeader('Content-Type');
    if (type && !headers.has('Content-Type')) {
      headers.set('Content-Type', type);
    }
    return headers;
  }

  function packagedFetch(input, init) {
    var url = packagedUrl(input);
    if (url === null) {
      return originalFetch.apply(window, arguments);
    }
    init = init || {};
    var request = isRequest(input) ? input : {};
    return new Promise(function(resolve, reject) {
      var signal = init.signal || request.signal;
      if (signal && signal.aborted) {
        reject(abortError());
        return;
      }
      var xhr = new XMLHttpRequest();
      xhr.open(init.method || request.method || 'GET', url, true);
      xhr.responseType = 'arraybuffer';
      var headers = init.headers || request.headers;
      if (headers) {
        new Headers(headers).forEach(function(value, name) {
          xhr.setRequestHeader(name, value);
        });
      }
      xhr.onload = function() {
        // A custom scheme may report status 0 for a delivered body.
        var status = xhr.status || 200;
        var response;
        try {
          response = new Response(nullBodyStatus.indexOf(status) >= 0 ? null : xhr.response, {
            status: status,
            statusText: xhr.statusText || (status === 200 ? 'OK' : ''),
            headers: responseHeaders(xhr)
          });
          Object.defineProperty(response, 'url', { value: url });
        } catch (e) {
          reject(e);
          return;
        }
        resolve(response);
      };
      xhr.onerror = function() {
        reject(new TypeError('Failed to fetch'));
      };
      xhr.ontimeout = xhr.onerror;
      xhr.onabort = function() {
        reject(abortError());
      };
      if (signal && typeof signal.addEventListener === 'function') {
        signal.addEventListener('abort', function() {
          xhr.abort();
        });
      }
      xhr.send(init.body === undefined ? null : init.body);
    });
  }

  packagedFetch.__packagedFetch = true;
  window.fetch = packagedFetch;
})();
)JS";
}
