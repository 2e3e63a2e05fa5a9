// Table script of webutil::JSTable: draws each table object of `jstable`
// into its div with sorting, paging, a regular-expression row filter,
// optional per-column filters, a column menu and column groups, and keeps
// the view of every table in the URL fragment ("#.@" and the settings
// texts), so that a reload or a shared link shows the same view. Every
// title and cell goes through html_sanitize before it reaches the page.
var jstable = jstable || {};

function JST_compareText(a, b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

function JST_number(v) {
  var n = parseFloat(v);
  return isNaN(n) ? 0 : n;
}

function JST_compareNum(a, b) {
  return JST_number(a) - JST_number(b);
}

var JST_suffixFactor = {
  b: 1, k: 1024, m: Math.pow(2, 20), g: Math.pow(2, 30), t: Math.pow(2, 40),
  p: Math.pow(2, 50), e: Math.pow(2, 60), z: Math.pow(2, 70), y: Math.pow(2, 80)
};

function JST_suffixedValue(v) {
  v = String(v);
  var last = v.charAt(v.length - 1).toLowerCase();
  if (v.length > 0 && JST_suffixFactor.hasOwnProperty(last)) {
    return JST_number(v.substring(0, v.length - 1)) * JST_suffixFactor[last];
  }
  return JST_number(v);
}

function JST_compareSuffixedNumbers(a, b) {
  return JST_suffixedValue(a) - JST_suffixedValue(b);
}

// Natural order: runs of ".digits", digits and other characters, numbers
// compared by value; texts equal but for case by their own order.
function JST_compareNatural(a, b) {
  a = String(a);
  b = String(b);
  if (a === b) return 0;
  if (a === '') return -1;
  if (b === '') return 1;
  var runs = /\.\d+|\d+|(?:[^\d.]|\.(?!\d))+/g;
  var ra = a.toLowerCase().match(runs) || [];
  var rb = b.toLowerCase().match(runs) || [];
  var n = Math.min(ra.length, rb.length);
  for (var i = 0; i < n; i++) {
    if (ra[i] === rb[i]) continue;
    if (/^\d+$/.test(ra[i]) && /^\d+$/.test(rb[i])) {
      var x = parseInt(ra[i], 10), y = parseInt(rb[i], 10);
      if (x !== y) return x < y ? -1 : 1;
    }
    return JST_compareText(ra[i], rb[i]);
  }
  if (ra.length !== rb.length) return ra.length < rb.length ? -1 : 1;
  return JST_compareText(a, b);
}

function JST_setSafeHTML(element, html) {
  element.innerHTML = html_sanitize(html === undefined || html === null ? '' : String(html),
                                    function(url) { return url; });
}

function JST_hasSort(t) {
  return t.sortcolumn !== undefined && t.sortcolumn !== null && t.sortcolumn >= 0 &&
      t.sortcolumn < t.columns.length;
}

// The settings text of a table: its id and what differs from a plain view.
function JST_settings(t) {
  var s = '';
  if (JST_hasSort(t)) s += 's' + t.sortcolumn;
  if (t.descending) s += 'd1';
  if (t.rowstart) s += 'r' + t.rowstart;
  if (t.pagination === false) s += 'p0';
  if (t.filter) s += 'f' + t.filter.length + '.' + t.filter;
  for (var c = 0; c < t.columns.length; c++) {
    if (t.columns[c].hide) s += 'h' + c;
    if (t.columns[c].filter) {
      var text = c + '.' + t.columns[c].filter;
      s += 'c' + text.length + '.' + text;
    }
  }
  return s === '' ? '' : t.id + s;
}

function JST_tables() {
  var list = [];
  for (var id in jstable) {
    if (jstable.hasOwnProperty(id) && jstable[id] && jstable[id].id === id) list.push(jstable[id]);
  }
  return list;
}

function JST_updateUrl() {
  var text = '';
  var tables = JST_tables();
  for (var i = 0; i < tables.length; i++) {
    var s = JST_settings(tables[i]);
    if (s !== tables[i].default_settings) text += s;
  }
  var hash = '#.@' + encodeURI(text);
  if (window.history && window.history.replaceState) {
    window.history.replaceState(null, '', window.location.href.split('#')[0] + hash);
  } else {
    window.location.hash = hash;
  }
}

function JST_applySettings(text) {
  var t = null;
  var i = 0;
  while (i < text.length) {
    var ch = text.charAt(i);
    if (!((ch >= 'a' && ch <= 'z') || ch === 'T')) {
      i++;
      continue;
    }
    var j = i + 1;
    while (j < text.length && text.charAt(j) >= '0' && text.charAt(j) <= '9') j++;
    if (j === i + 1) {
      i++;
      continue;
    }
    var n = parseInt(text.substring(i + 1, j), 10);
    i = j;
    if (ch === 'T') {
      t = jstable['T' + n];
      if (t && t.id === 'T' + n) {
        t.descending = false;
        t.rowstart = 0;
        for (var c = 0; c < t.columns.length; c++) t.columns[c].hide = false;
      } else {
        t = null;
      }
      continue;
    }
    if (!t) continue;
    if (ch === 's') {
      if (n < t.columns.length) t.sortcolumn = n;
    } else if (ch === 'd') {
      t.descending = n === 1;
    } else if (ch === 'r') {
      t.rowstart = n;
    } else if (ch === 'h') {
      if (n < t.columns.length) t.columns[n].hide = true;
    } else if (ch === 'p') {
      t.pagination = n !== 0;
    } else if ((ch === 'f' || ch === 'c') && text.charAt(i) === '.') {
      var taken = text.substr(i + 1, n);
      i += 1 + taken.length;
      if (ch === 'f') {
        t.filter = taken;
      } else {
        var dot = taken.indexOf('.');
        var col = dot > 0 ? parseInt(taken.substring(0, dot), 10) : NaN;
        if (col >= 0 && col < t.columns.length) t.columns[col].filter = taken.substring(dot + 1);
      }
    }
  }
}

// Menu entries: a group's entry before its first column, then each column.
function JST_makeColumnMenu(t) {
  var menu = [];
  var groups = t.groups || [];
  var used = {};
  for (var c = 0; c < t.columns.length; c++) {
    for (var g = 0; g < groups.length; g++) {
      if (!used[g] && groups[g].startcolumn === c) {
        used[g] = true;
        var cols = [];
        for (var k = 0; k < groups[g].numcolumns; k++) {
          if (c + k < t.columns.length) cols.push(c + k);
        }
        menu.push({title: groups[g].title, columns: cols, ingroup: false, group: g});
      }
    }
    var inGroup = false;
    for (var m = menu.length - 1; m >= 0; m--) {
      if (menu[m].group !== undefined) {
        inGroup = menu[m].columns.indexOf(c) >= 0;
        break;
      }
    }
    menu.push({title: t.columns[c].title, columns: [c], ingroup: inGroup});
  }
  return menu;
}

function JST_regexp(text) {
  if (!text) return null;
  try {
    return new RegExp(text);
  } catch (e) {
    return null;
  }
}

function JST_comparator(column) {
  if (typeof column.sort === 'function') return column.sort;
  if (column.style === 'num') return JST_compareNum;
  if (column.style === 'suffixnum') return JST_compareSuffixedNumbers;
  return function(a, b) {
    return JST_compareText(String(a), String(b));
  };
}

function JST_cell(row, c) {
  return row[c] === undefined || row[c] === null ? '' : row[c];
}

function JST_link(text, action) {
  var span = document.createElement('span');
  span.className = 'pagelink';
  span.appendChild(document.createTextNode(text));
  span.onclick = action;
  return span;
}

function JST_redisplay(t) {
  JST_displayTable(t);
  JST_updateUrl();
}

function JST_sortClick(t, c) {
  t.rowstart = 0;
  if (t.sortcolumn === c) {
    t.descending = !t.descending;
  } else {
    t.descending = !!t.columns[c].descending;
    t.sortcolumn = c;
  }
  JST_redisplay(t);
}

// Runs action, redisplays, and puts the caret back into the input of id.
function JST_keepFocus(t, id, action) {
  var input = document.getElementById(id);
  var pos = input ? input.selectionStart : 0;
  action();
  JST_redisplay(t);
  var again = document.getElementById(id);
  if (again) {
    again.focus();
    try {
      again.setSelectionRange(pos, pos);
    } catch (e) {
    }
  }
}

function JST_controls(t, visible, selectedCount, pageSize) {
  var div = document.createElement('div');
  div.className = 'tablecontrol';
  var nbsp = '\u00a0';
  if (t.column_selector !== false) {
    var select = document.createElement('select');
    var first = document.createElement('option');
    first.appendChild(document.createTextNode('Columns'));
    select.appendChild(first);
    for (var m = 0; m < t.columnMenu.length; m++) {
      var entry = t.columnMenu[m];
      var allVisible = true;
      for (var k = 0; k < entry.columns.length; k++) {
        if (t.columns[entry.columns[k]].hide) allVisible = false;
      }
      var prefix = (entry.ingroup ? '&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;' : '') +
          (allVisible ? '\u2713&nbsp;' : '&nbsp;&nbsp;&nbsp;&nbsp;');
      var option = document.createElement('option');
      option.innerHTML = prefix + html_sanitize(String(entry.title), function(u) { return u; });
      select.appendChild(option);
    }
    select.onchange = function() {
      var chosen = t.columnMenu[select.selectedIndex - 1];
      if (!chosen) return;
      var all = true;
      for (var k = 0; k < chosen.columns.length; k++) {
        if (t.columns[chosen.columns[k]].hide) all = false;
      }
      for (var k2 = 0; k2 < chosen.columns.length; k2++) t.columns[chosen.columns[k2]].hide = all;
      JST_redisplay(t);
    };
    div.appendChild(select);
  }
  if (t.dynamic_filter !== false) {
    var input = document.createElement('input');
    input.type = 'search';
    input.placeholder = 'Row filter (regexp)';
    input.id = t.id + '-filter';
    input.value = t.filter || '';
    input.oninput = function() {
      JST_keepFocus(t, input.id, function() {
        t.filter = input.value;
        t.rowstart = 0;
      });
    };
    div.appendChild(input);
  }
  if (visible.length > 0 && t.pagination === false) {
    div.appendChild(document.createElement('br'));
    var code = document.createElement('code');
    code.appendChild(JST_link('[Paginate]', function() {
      t.pagination = true;
      t.rowstart = 0;
      JST_redisplay(t);
    }));
    div.appendChild(code);
  } else if (visible.length > 0 && pageSize < selectedCount) {
    div.appendChild(document.createElement('br'));
    var sel = document.createElement('code');
    sel.className = 'jst-pagesel';
    var pages = Math.ceil(selectedCount / pageSize);
    var current = Math.floor(t.rowstart / pageSize) + 1;
    var goTo = function(page) {
      return function() {
        t.rowstart = (page - 1) * pageSize;
        JST_redisplay(t);
      };
    };
    if (current > 1) {
      sel.appendChild(JST_link('[Prev]', goTo(current - 1)));
    } else {
      sel.appendChild(document.createTextNode('[Prev]'));
    }
    sel.appendChild(document.createTextNode(nbsp));
    if (current < pages) {
      sel.appendChild(JST_link('[Next]', goTo(current + 1)));
    } else {
      sel.appendChild(document.createTextNode('[Next]'));
    }
    sel.appendChild(document.createTextNode(nbsp));
    sel.appendChild(JST_link('[All]', function() {
      t.pagination = false;
      t.rowstart = 0;
      JST_redisplay(t);
    }));
    var skipped = false;
    for (var p = 1; p <= pages; p++) {
      if (p !== 1 && p !== pages && Math.abs(p - current) > 10) {
        if (!skipped) sel.appendChild(document.createTextNode(nbsp + '...'));
        skipped = true;
        continue;
      }
      skipped = false;
      sel.appendChild(document.createTextNode(nbsp));
      if (p === current) {
        var b = document.createElement('b');
        b.appendChild(document.createTextNode('[' + p + ']'));
        sel.appendChild(b);
      } else {
        sel.appendChild(JST_link(String(p), goTo(p)));
      }
    }
    div.appendChild(sel);
  }
  return div;
}

function JST_row(t, row, index, rowClass, visible) {
  var tr = document.createElement('tr');
  var classes = t.htmlclass && t.htmlclass[index];
  tr.className = rowClass + (classes && classes.row ? ' ' + classes.row : '');
  for (var v = 0; v < visible.length; v++) {
    var c = visible[v];
    var td = document.createElement('td');
    var cellClass = classes && classes.cells && classes.cells[c];
    td.className = (t.columns[c].style || 'text') + (cellClass ? ' ' + cellClass : '');
    var value = JST_cell(row, c);
    if (typeof t.columns[c].render === 'function') value = t.columns[c].render(value);
    JST_setSafeHTML(td, value);
    tr.appendChild(td);
  }
  return tr;
}

function JST_displayTable(t) {
  if (!document.body || !document.body.firstChild) return;
  var element = document.getElementById(t.id);
  if (!element) return;
  var rows = t.rows || [];
  var headerEnd = Math.min(t.headerrows || 0, rows.length);
  var footerStart = Math.max(rows.length - (t.footerrows || 0), headerEnd);

  var visible = [];
  for (var c = 0; c < t.columns.length; c++) {
    if (!t.columns[c].hide) visible.push(c);
  }

  var filter = JST_regexp(t.filter);
  var columnFilters = [];
  if (t.column_filter) {
    for (var v = 0; v < visible.length; v++) {
      columnFilters.push([visible[v], JST_regexp(t.columns[visible[v]].filter)]);
    }
  }
  var selected = [];
  for (var r = headerEnd; r < footerStart; r++) {
    var row = rows[r];
    if (typeof t.rowfilter === 'function' && !t.rowfilter.call(t, row)) continue;
    if (filter && !filter.test(row.join(' '))) continue;
    var keep = true;
    for (var f = 0; f < columnFilters.length && keep; f++) {
      var re = columnFilters[f][1];
      if (re && !re.test(String(JST_cell(row, columnFilters[f][0])))) keep = false;
    }
    if (keep) selected.push(r);
  }

  if (JST_hasSort(t)) {
    var sc = t.sortcolumn;
    if (sc !== t.presortedcolumn) {
      var compare = JST_comparator(t.columns[sc]);
      var keyed = selected.map(function(index, position) {
        return {index: index, position: position};
      });
      keyed.sort(function(x, y) {
        var d = compare(JST_cell(rows[x.index], sc), JST_cell(rows[y.index], sc));
        return d < 0 ? -1 : (d > 0 ? 1 : x.position - y.position);
      });
      selected = keyed.map(function(k) { return k.index; });
    }
    if (t.descending) selected.reverse();
  }

  var paging = t.pagination !== false;
  var pageSize = paging ? (t.numrows > 0 ? t.numrows : 50) : selected.length;
  var shown = Math.min(pageSize, selected.length);
  var start = t.rowstart || 0;
  if (start > selected.length - shown) start = selected.length - shown;
  if (start < 0) start = 0;
  t.rowstart = start;

  var controls = JST_controls(t, visible, selected.length, pageSize);

  var table = document.createElement('table');
  var thead = document.createElement('thead');
  var groupOf = [];
  var groups = t.groups || [];
  for (var g = 0; g < groups.length; g++) {
    for (var k = 0; k < groups[g].numcolumns; k++) groupOf[groups[g].startcolumn + k] = g;
  }
  var anyGroup = false;
  for (var v2 = 0; v2 < visible.length; v2++) {
    if (groupOf[visible[v2]] !== undefined) anyGroup = true;
  }
  if (anyGroup) {
    var groupRow = document.createElement('tr');
    groupRow.className = 'tableheader';
    for (var v3 = 0; v3 < visible.length;) {
      var group = groupOf[visible[v3]];
      if (group === undefined) {
        groupRow.appendChild(document.createElement('td'));
        v3++;
        continue;
      }
      var span = 0;
      while (v3 + span < visible.length && groupOf[visible[v3 + span]] === group) span++;
      var gth = document.createElement('th');
      gth.colSpan = span;
      JST_setSafeHTML(gth, groups[group].title);
      groupRow.appendChild(gth);
      v3 += span;
    }
    thead.appendChild(groupRow);
  }
  var heading = document.createElement('tr');
  heading.className = 'tableheader';
  for (var v4 = 0; v4 < visible.length; v4++) {
    (function(col) {
      var th = document.createElement('th');
      th.className = 'jst-sortable';
      if (t.columns[col].tooltip) th.title = t.columns[col].tooltip;
      JST_setSafeHTML(th, t.columns[col].title);
      if (JST_hasSort(t) && t.sortcolumn === col) {
        th.appendChild(document.createTextNode(t.descending ? '\u2193' : '\u2191'));
      } else {
        var arrow = document.createElement('span');
        arrow.className = 'invis';
        arrow.appendChild(document.createTextNode('\u2191'));
        th.appendChild(arrow);
      }
      th.onclick = function() { JST_sortClick(t, col); };
      heading.appendChild(th);
    })(visible[v4]);
  }
  thead.appendChild(heading);
  if (t.column_filter) {
    var filterRow = document.createElement('tr');
    filterRow.className = 'tableheader';
    for (var v5 = 0; v5 < visible.length; v5++) {
      (function(col) {
        var th = document.createElement('th');
        th.className = 'jst-column-filter';
        var input = document.createElement('input');
        input.type = 'search';
        input.placeholder = 'Filter (regexp)';
        input.id = t.id + '-filter-' + col + '-column';
        input.value = t.columns[col].filter || '';
        input.oninput = function() {
          JST_keepFocus(t, input.id, function() {
            t.columns[col].filter = input.value;
            t.rowstart = 0;
          });
        };
        th.appendChild(input);
        filterRow.appendChild(th);
      })(visible[v5]);
    }
    thead.appendChild(filterRow);
  }
  for (var h = 0; h < headerEnd; h++) thead.appendChild(JST_row(t, rows[h], h, 'tot', visible));
  table.appendChild(thead);

  var tbody = document.createElement('tbody');
  for (var p = start; p < start + shown; p++) {
    tbody.appendChild(JST_row(t, rows[selected[p]], selected[p], 'tr0', visible));
  }
  for (var ft = footerStart; ft < rows.length; ft++) {
    tbody.appendChild(JST_row(t, rows[ft], ft, 'tot', visible));
  }
  table.appendChild(tbody);

  while (element.firstChild) element.removeChild(element.firstChild);
  element.appendChild(controls);
  element.appendChild(table);
}

function JST_processAllTables() {
  var divs = document.getElementsByTagName('div');
  for (var i = 0; i < divs.length; i++) {
    if (divs[i].className !== 'jstable') continue;
    var t = jstable[divs[i].id];
    if (!t) continue;
    t.id = divs[i].id;
    t.default_settings = JST_settings(t);
    t.columnMenu = JST_makeColumnMenu(t);
  }
  var hash = window.location.hash;
  if (hash) {
    try {
      JST_applySettings(decodeURI(hash.substring(1)));
    } catch (e) {
    }
  }
  var tables = JST_tables();
  for (var k = 0; k < tables.length; k++) JST_displayTable(tables[k]);
}
