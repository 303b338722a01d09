// A small Markdown renderer for the preview: headings, paragraphs, emphasis,
// inline code, fenced code, block quotes, lists, rules, links and images.
// Everything the author types is escaped first, so the preview never runs
// markup from the document.
(function (global) {
  'use strict';

  function escapeHtml(text) {
    return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
      .replace(/"/g, '&quot;').replace(/'/g, '&#39;');
  }

  function safeUrl(url) {
    var trimmed = url.trim();
    return /^(https?:|mailto:|#|\.{0,2}\/|[\w.-]+(\/|$))/i.test(trimmed) && !/^javascript:/i.test(trimmed)
      ? trimmed : '#';
  }

  function inline(text) {
    var codes = [];
    var out = escapeHtml(text).replace(/`([^`]+)`/g, function (_, code) {
      codes.push('<code>' + code + '</code>');
      return '\u0000' + (codes.length - 1) + '\u0000';
    });
    out = out
      .replace(/!\[([^\]]*)\]\(([^)\s]+)\)/g, function (_, alt, url) {
        return '<img alt="' + alt + '" src="' + safeUrl(url) + '">';
      })
      .replace(/\[([^\]]+)\]\(([^)\s]+)\)/g, function (_, label, url) {
        return '<a href="' + safeUrl(url) + '">' + label + '</a>';
      })
      .replace(/\*\*([^*]+)\*\*/g, '<strong>$1</strong>')
      .replace(/__([^_]+)__/g, '<strong>$1</strong>')
      .replace(/(^|[^*])\*([^*\s][^*]*)\*/g, '$1<em>$2</em>')
      .replace(/(^|[^\w])_([^_\s][^_]*)_(?!\w)/g, '$1<em>$2</em>')
      .replace(/~~([^~]+)~~/g, '<del>$1</del>');
    return out.replace(/\u0000(\d+)\u0000/g, function (_, i) { return codes[+i]; });
  }

  function render(source) {
    var lines = source.replace(/\r\n?/g, '\n').split('\n');
    var html = [];
    var i = 0;

    function paragraphEnds(line) {
      return /^\s*$/.test(line) || /^(#{1,6}\s|```|>|\s*([-*+]|\d+\.)\s|\s*(-{3,}|\*{3,})\s*$)/.test(line);
    }

    while (i < lines.length) {
      var line = lines[i];
      var m;
      if (/^\s*$/.test(line)) { i++; continue; }

      if ((m = /^```\s*([\w-]*)\s*$/.exec(line))) {
        var code = [];
        i++;
        while (i < lines.length && !/^```\s*$/.test(lines[i])) code.push(lines[i++]);
        i++;
        html.push('<pre><code' + (m[1] ? ' class="language-' + escapeHtml(m[1]) + '"' : '') + '>' +
                  escapeHtml(code.join('\n')) + '</code></pre>');
        continue;
      }
      if ((m = /^(#{1,6})\s+(.*?)\s*#*\s*$/.exec(line))) {
        var level = m[1].length;
        var id = m[2].toLowerCase().replace(/[^\w]+/g, '-').replace(/^-|-$/g, '');
        html.push('<h' + level + ' id="' + id + '">' + inline(m[2]) + '</h' + level + '>');
        i++;
        continue;
      }
      if (/^\s*(-{3,}|\*{3,})\s*$/.test(line)) { html.push('<hr>'); i++; continue; }
      if (/^>/.test(line)) {
        var quote = [];
        while (i < lines.length && /^>/.test(lines[i])) quote.push(lines[i++].replace(/^>\s?/, ''));
        html.push('<blockquote>' + render(quote.join('\n')) + '</blockquote>');
        continue;
      }
      if ((m = /^\s*([-*+]|\d+\.)\s+/.exec(line))) {
        var ordered = /\d/.test(m[1]);
        var items = [];
        while (i < lines.length && (m = /^\s*([-*+]|\d+\.)\s+(.*)$/.exec(lines[i]))) {
          var task = /^\[([ xX])\]\s+(.*)$/.exec(m[2]);
          items.push(task
            ? '<li class="task"><input type="checkbox" disabled' + (task[1] !== ' ' ? ' checked' : '') + '> ' +
              inline(task[2]) + '</li>'
            : '<li>' + inline(m[2]) + '</li>');
          i++;
        }
        html.push(ordered ? '<ol>' + items.join('') + '</ol>' : '<ul>' + items.join('') + '</ul>');
        continue;
      }
      var para = [];
      while (i < lines.length && (para.length === 0 || !paragraphEnds(lines[i]))) para.push(lines[i++]);
      html.push('<p>' + inline(para.join(' ')) + '</p>');
    }
    return html.join('\n');
  }

  /** @type {any} */ (global).QuillMarkdown = { render: render, escapeHtml: escapeHtml };
})(window);
