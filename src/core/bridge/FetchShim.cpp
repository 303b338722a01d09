// The fetch() wrapper for packaged content. The browser's own fetch cannot
// reach the host's custom "app:" scheme, while XMLHttpRequest can; the
// wrapper loads packaged addresses with XMLHttpRequest and hands back a
// Response built from it, and passes every other request on unchanged.
//
// It runs in documents (every frame) and, put before their scripts by the
// scheme handler, in workers: `scope` is the window or the worker's global.
// A missing packaged file reaches XMLHttpRequest as an empty answer of the
// marker type below (the scheme handler cannot send a status); the wrapper
// has XMLHttpRequest read such an answer as 404 "Not Found". The handler
// answers so only to requests carrying the header below, which the wrapper
// adds to its own origin's packaged requests: where the wrapper is missing,
// a missing file stays a failed request rather than an empty success.
#include "bridge/WebAPIGenerator.h"

#include <algorithm>
#include <string_view>

namespace {

// Written over several lines for reading; handed out as one line (see the
// header), so every statement ends with ";" and there are no // comments.
constexpr std::string_view kFetchShim = R"JS((function() {
  var scope = typeof window !== 'undefined' ? window : self;
  var notFoundType = 'application/x-brennimar-not-found';
  var readsNotFound = 'X-Brennimar-Reads-Not-Found';
  var Xhr = scope.XMLHttpRequest;

  function ownPackagedUrl(url) {
    try {
      var here = scope.location ? String(scope.location.href) : undefined;
      var page = new URL(here);
      var target = new URL(String(url), here);
      return target.protocol === 'app:' && page.protocol === 'app:' && target.host === page.host;
    } catch (e) {
      return false;
    }
  }

  function isNotFoundAnswer(xhr, readType) {
    var url = xhr.responseURL;
    if (typeof url !== 'string' || url.slice(0, 4) !== 'app:') {
      return false;
    }
    var type = readType.call(xhr, 'Content-Type');
    return typeof type === 'string' && type.split(';')[0].trim().toLowerCase() === notFoundType;
  }

  function wrapGetter(proto, name, notFoundValue, readType) {
    var d = Object.getOwnPropertyDescriptor(proto, name);
    if (!d || typeof d.get !== 'function' || !d.configurable) {
      return;
    }
    Object.defineProperty(proto, name, {
      configurable: true,
      enumerable: d.enumerable,
      set: d.set,
      get: function() {
        var value = d.get.call(this);
        return isNotFoundAnswer(this, readType) ? notFoundValue : value;
      }
    });
  }

  if (typeof Xhr === 'function' && Xhr.prototype && !Xhr.prototype.getResponseHeader.__packagedNotFound) {
    var proto = Xhr.prototype;
    var readType = proto.getResponseHeader;
    var readAll = proto.getAllResponseHeaders;
    var open = proto.open;
    var send = proto.send;
    var setRequestHeader = proto.setRequestHeader;
    var packagedRequests = new WeakMap();
    proto.open = function(method, url) {
      packagedRequests.set(this, ownPackagedUrl(url));
      return open.apply(this, arguments);
    };
    proto.send = function() {
      if (packagedRequests.get(this)) {
        try {
          setRequestHeader.call(this, readsNotFound, '1');
        } catch (e) {
        }
      }
      return send.apply(this, arguments);
    };
    wrapGetter(proto, 'status', 404, readType);
    wrapGetter(proto, 'statusText', 'Not Found', readType);
    var getResponseHeader = function(name) {
      var value = readType.apply(this, arguments);
      if (String(name).toLowerCase() === 'content-type' && isNotFoundAnswer(this, readType)) {
        return 'text/plain';
      }
      return value;
    };
    var getAllResponseHeaders = function() {
      var all = readAll.apply(this, arguments);
      if (typeof all !== 'string' || !isNotFoundAnswer(this, readType)) {
        return all;
      }
      return all.replace(/^(content-type:[ \t]*)[^\r\n]*/gim, '$1text/plain');
    };
    getResponseHeader.__packagedNotFound = true;
    proto.getResponseHeader = getResponseHeader;
    proto.getAllResponseHeaders = getAllResponseHeaders;
  }

  if (typeof scope.fetch !== 'function' || scope.fetch.__packagedFetch) {
    return;
  }
  var originalFetch = scope.fetch;
  var nullBodyStatus = [101, 204, 205, 304];

  function baseUrl() {
    if (scope.document && scope.document.baseURI) {
      return scope.document.baseURI;
    }
    return scope.location ? String(scope.location.href) : undefined;
  }

  function isRequest(input) {
    return input !== null && typeof input === 'object' && typeof input.url === 'string';
  }

  function packagedUrl(input) {
    var raw = isRequest(input) ? input.url : String(input);
    var url;
    try {
      url = new URL(raw, baseUrl());
    } catch (e) {
      return null;
    }
    if (url.protocol === 'app:') {
      return url.href;
    }
    if (url.protocol === 'file:' && url.href.slice(0, 8) === 'file:///') {
      return 'app://content/' + url.href.slice(8);
    }
    return null;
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
      return originalFetch.apply(scope, arguments);
    }
    init = init || {};
    var request = isRequest(input) ? input : {};
    return new Promise(function(resolve, reject) {
      var signal = init.signal || request.signal;
      if (signal && signal.aborted) {
        reject(abortError());
        return;
      }
      var xhr = new Xhr();
      xhr.open(init.method || request.method || 'GET', url, true);
      xhr.responseType = 'arraybuffer';
      var headers = init.headers || request.headers;
      if (headers) {
        new Headers(headers).forEach(function(value, name) {
          xhr.setRequestHeader(name, value);
        });
      }
      xhr.onload = function() {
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
  scope.fetch = packagedFetch;
})();)JS";

} // namespace

std::string TWebAPIGenerator::GenerateFetchShim() {
  // Each line's leading blanks dropped, the lines joined by one space.
  std::string out;
  out.reserve(kFetchShim.size());
  std::size_t start = 0;
  while (start <= kFetchShim.size()) {
    std::size_t end = kFetchShim.find('\n', start);
    if (end == std::string_view::npos) end = kFetchShim.size();
    std::string_view line = kFetchShim.substr(start, end - start);
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    if (!line.empty()) {
      if (!out.empty()) out += ' ';
      out.append(line);
    }
    start = end + 1;
  }
  return out;
}
