// HTML sanitizer: html_sanitize(html, urlPolicy) returns html with only
// whitelisted elements and attributes, every text and attribute escaped so
// that it cannot form markup, and every element closed. Unsafe elements
// (scripts, styles, frames, objects and the like) go with their content;
// event handlers and style attributes go; a URL attribute stays only when
// the URL is relative or http, https or mailto, and then as urlPolicy
// returns it. The markup is parsed in an inert template: nothing in it
// runs or loads while it is examined.
(function(window) {
  'use strict';
  var ALLOWED = {};
  ('a abbr acronym address b bdi bdo big blockquote br caption center cite code col colgroup ' +
   'dd del dfn div dl dt em font h1 h2 h3 h4 h5 h6 hr i img ins kbd label li mark nobr ol p ' +
   'pre q s samp small span strike strong sub sup table tbody td tfoot th thead time tr tt u ' +
   'ul var wbr').split(' ').forEach(function(n) { ALLOWED[n] = true; });
  var DROP_WITH_CONTENT = {};
  ('script style iframe frame frameset object embed applet noscript noembed noframes ' +
   'template title textarea xmp plaintext svg math head link meta base select option ' +
   'button input form video audio canvas').split(' ').forEach(function(n) {
    DROP_WITH_CONTENT[n] = true;
  });
  var VOID = {br: true, col: true, hr: true, img: true, wbr: true};
  var ATTRIBS = {};
  ('id name class title alt align valign width height colspan rowspan span color size face ' +
   'border cellspacing cellpadding bgcolor nowrap dir lang start type datetime abbr scope ' +
   'headers summary').split(' ').forEach(function(n) { ATTRIBS[n] = true; });
  var URL_ATTRIBS = {href: true, src: true, cite: true};

  function escapeText(s) {
    return String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
        .replace(/"/g, '&#34;').replace(/'/g, '&#39;');
  }

  // Relative, or http, https or mailto. Browsers ignore blanks and control
  // characters inside a scheme, so they are ignored here too.
  function isSafeUrl(url) {
    var squeezed = String(url).replace(/[\u0000-\u0020\u007f]+/g, '');
    var m = /^([^\/?#]*?):/.exec(squeezed);
    if (!m) return true;
    var scheme = m[1].toLowerCase();
    return scheme === 'http' || scheme === 'https' || scheme === 'mailto';
  }

  function sanitizeNode(node, urlPolicy, out) {
    for (var child = node.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === 3) {
        out.push(escapeText(child.nodeValue));
        continue;
      }
      if (child.nodeType !== 1) continue;
      var name = child.nodeName.toLowerCase();
      if (DROP_WITH_CONTENT[name]) continue;
      if (!ALLOWED[name]) {
        sanitizeNode(child.content || child, urlPolicy, out);
        continue;
      }
      out.push('<' + name);
      for (var i = 0; i < child.attributes.length; i++) {
        var a = child.attributes[i];
        var an = a.name.toLowerCase();
        var value = a.value;
        if (URL_ATTRIBS[an]) {
          if (!isSafeUrl(value)) continue;
          value = urlPolicy ? urlPolicy(value) : null;
          if (value === null || value === undefined) continue;
        } else if (!ATTRIBS[an]) {
          continue;
        }
        out.push(' ' + an + '="' + escapeText(value) + '"');
      }
      out.push('>');
      if (!VOID[name]) {
        sanitizeNode(child, urlPolicy, out);
        out.push('</' + name + '>');
      }
    }
  }

  function html_sanitize(html, urlPolicy) {
    var template = window.document.createElement('template');
    template.innerHTML = String(html);
    var out = [];
    sanitizeNode(template.content, urlPolicy, out);
    return out.join('');
  }

  window.html_sanitize = html_sanitize;
  window.html = {
    sanitize: html_sanitize,
    escapeAttrib: escapeText,
    isSafeUrl: isSafeUrl
  };
})(window);
