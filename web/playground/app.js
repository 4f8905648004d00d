// The pipette playground: a pipe editor with its diagnostics, a dataset or JSON Lines records,
// and the result, all through the JSON API of `pipette serve`. Plain JavaScript, no framework.
'use strict';

const $ = (id) => document.getElementById(id);
const state = { commands: [], diagnostics: [], failed: null, timer: 0, request: 0 };

// Offsets from the server count characters (code points); JavaScript strings count UTF-16 units.
function unitsOf(text, chars) {
  let units = 0;
  for (const ch of text) {
    if (chars-- <= 0) break;
    units += ch.length;
  }
  return units;
}

async function api(path, body) {
  const response = await fetch(path, body === undefined ? {} : {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
  });
  const data = await response.json();
  if (!response.ok) throw new Error(data.error || response.statusText);
  return data;
}

// An editor: a textarea over a backdrop that repeats its text with marks under spans.
class Editor {
  constructor(id) {
    this.area = $(id);
    this.backdrop = this.area.parentElement.querySelector('.backdrop');
    this.marks = [];
    this.area.addEventListener('scroll', () => {
      this.backdrop.scrollTop = this.area.scrollTop;
      this.backdrop.scrollLeft = this.area.scrollLeft;
    });
    this.area.addEventListener('mousemove', (e) => this.hover(e));
  }
  // marks: [{start, end, kind, message}] in UTF-16 units.
  mark(marks) {
    this.marks = marks;
    const text = this.area.value;
    const sorted = [...marks].sort((a, b) => a.start - b.start);
    const parts = [];
    let at = 0;
    for (const m of sorted) {
      const start = Math.max(m.start, at);
      const end = Math.max(m.end, start + 1);
      parts.push(document.createTextNode(text.slice(at, start)));
      const mark = document.createElement('mark');
      mark.className = m.kind;
      mark.textContent = text.slice(start, end) || ' ';
      parts.push(mark);
      at = Math.min(end, text.length);
    }
    parts.push(document.createTextNode(text.slice(at) + '\n'));
    this.backdrop.replaceChildren(...parts);
  }
  // The message of the mark under the pointer becomes the textarea's tooltip.
  hover(event) {
    const style = getComputedStyle(this.area);
    const probe = document.createElement('canvas').getContext('2d');
    probe.font = `${style.fontSize} ${style.fontFamily}`;
    const charWidth = probe.measureText('M').width;
    const lineHeight = parseFloat(style.lineHeight);
    const rect = this.area.getBoundingClientRect();
    const x = event.clientX - rect.left - parseFloat(style.paddingLeft) + this.area.scrollLeft;
    const y = event.clientY - rect.top - parseFloat(style.paddingTop) + this.area.scrollTop;
    const lines = this.area.value.split('\n');
    const row = Math.floor(y / lineHeight);
    let offset = 0;
    for (let i = 0; i < row && i < lines.length; i++) offset += lines[i].length + 1;
    offset += Math.floor(x / charWidth);
    const hit = this.marks.find((m) => offset >= m.start && offset < Math.max(m.end, m.start + 1));
    this.area.title = hit ? hit.message : '';
  }
}

const pipeEditor = new Editor('pipe');
const datasetEditor = new Editor('dataset');

function markPipe() {
  const text = $('pipe').value;
  const marks = state.diagnostics.map((d) => ({
    start: unitsOf(text, d.charOffset), end: unitsOf(text, d.charOffset + d.charLength),
    kind: d.severity, message: `${d.severity}: ${d.message}`,
  }));
  if (state.failed) {
    marks.push({
      start: unitsOf(text, state.failed.charOffset),
      end: unitsOf(text, state.failed.charOffset + state.failed.charLength),
      kind: 'failed', message: `error: ${state.failed.message}`,
    });
  }
  pipeEditor.mark(marks);
}

function applyFix(fix) {
  const area = $('pipe');
  const text = area.value;
  const start = unitsOf(text, fix.charOffset);
  const end = unitsOf(text, fix.charOffset + fix.charLength);
  area.value = text.slice(0, start) + fix.replacement + text.slice(end);
  area.focus();
  area.setSelectionRange(start + fix.replacement.length, start + fix.replacement.length);
  changed();
}

function messageItem(d, fixable) {
  const li = document.createElement('li');
  li.className = d.severity;
  const where = d.command ? `command ${d.command}: ` : '';
  li.append(`${d.severity}: ${where}${d.message}`);
  if (fixable && d.fix) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'fix';
    button.textContent = d.fix.replacement === '' ? 'Fix: remove' : `Fix: ${d.fix.replacement}`;
    button.addEventListener('click', () => applyFix(d.fix));
    li.append(button);
  }
  return li;
}

function showDiagnostics(diagnostics) {
  state.diagnostics = diagnostics;
  $('diagnostics').replaceChildren(...diagnostics.map((d) => messageItem(d, true)));
  markPipe();
}

function showResult(r) {
  $('result-kind').textContent = r.ok ? r.kind : (r.stage === 'evaluate' ? 'error' : '');
  $('result-text').textContent = r.ok ? r.result
    : r.stage === 'compile' ? 'the pipe does not compile: see its messages above' : '';
  $('result-json').textContent = r.ok ? (r.json ?? `none (${r.jsonError})`) : '';
  const messages = (r.warnings || []).map((d) => messageItem(d, false));
  if (r.error) messages.push(messageItem(r.error, false));
  $('result-messages').replaceChildren(...messages);
  state.failed = r.error && r.error.charLength ? r.error : null;
  markPipe();
}

function showDatasetError(error) {
  const text = $('dataset').value;
  if (!error) {
    $('dataset-error').textContent = '';
    datasetEditor.mark([]);
    return;
  }
  const at = unitsOf(text, error.charOffset);
  $('dataset-error').textContent = `line ${error.line}, column ${error.column}: ${error.message}`;
  datasetEditor.mark([{ start: at, end: at + 1, kind: 'error', message: error.message }]);
}

function recordRow(record) {
  const tr = document.createElement('tr');
  const cells = [record.line, '', '', ''];
  if (record.recordError) {
    cells[3] = record.recordError.message;
  } else if (!record.kept) {
    cells[1] = 'dropped';
    cells[3] = record.whereError ? `--where: ${record.whereError.message}` : '';
  } else {
    // With --set the result is the record written back (unchanged when a set fails).
    const written = record.kind === null && typeof record.result === 'string';
    cells[1] = written ? (record.ok ? 'record' : 'unchanged') : (record.ok ? record.kind : 'error');
    cells[2] = written || record.ok ? record.result : '<nil>';
    cells[3] = [...(record.warnings || []), ...(record.error ? [record.error] : [])]
      .map((d) => `${d.set !== undefined ? `--set ${d.set}: ` : ''}${d.command ? `command ${d.command}: ` : ''}${d.message}`).join('; ');
  }
  for (const value of cells) {
    const td = document.createElement('td');
    td.textContent = value;
    tr.append(td);
  }
  return tr;
}

// What compiling says of the --where pipe and of each --set line, under its field.
function showLinesDiagnostics(r) {
  $('where-diagnostics').replaceChildren(...(r.whereDiagnostics || []).map((d) => messageItem(d, false)));
  const items = [];
  for (const set of r.setDiagnostics || []) {
    const said = set.error ? [{ severity: 'error', message: set.error, command: 0 }] : set.diagnostics;
    for (const d of said) {
      const li = messageItem(d, false);
      li.prepend(set.error ? `--set line ${set.line}: ` : `--set ${set.name}: `);
      items.push(li);
    }
  }
  $('set-diagnostics').replaceChildren(...items);
}

function linesMode() { return $('tab-lines').getAttribute('aria-selected') === 'true'; }

async function evaluate() {
  const id = ++state.request;
  const pipe = $('pipe').value;
  const lenient = $('lenient').checked;
  const extras = $('extras').checked;
  saveState();
  try {
    if (!lenient) {
      const compiled = await api('/api/compile', { pipe, extras });
      if (id !== state.request) return;
      showDiagnostics(compiled.diagnostics);
    } else {
      showDiagnostics([]);
    }
    if (linesMode()) {
      const set = $('set').value;
      // --set writes the records back and takes no pipe, as in the tool.
      const r = await api('/api/evaluate', {
        pipe: set.trim() ? '' : pipe, lenient, extras, lines: $('lines').value, where: $('where').value, set,
      });
      if (id !== state.request) return;
      showLinesDiagnostics(r);
      $('lines-error').textContent = r.stage === 'compile' ? 'the pipes do not compile' : '';
      $('records').tBodies[0].replaceChildren(...(r.records || []).map(recordRow));
      return;
    }
    const r = await api('/api/evaluate', { pipe, lenient, extras, dataset: $('dataset').value });
    if (id !== state.request) return;
    showDatasetError(r.datasetError);
    showResult(r);
  } catch (error) {
    if (id !== state.request) return;
    showResult({ ok: false, stage: 'evaluate', error: { severity: 'error', message: error.message, command: 0 } });
  }
}

function changed() {
  clearTimeout(state.timer);
  state.timer = setTimeout(evaluate, 200);
}

// State in the URL fragment: #pipe=...&dataset=...&lenient=1&tab=lines&lines=...&where=...&set=...
function saveState() {
  const params = new URLSearchParams();
  params.set('pipe', $('pipe').value);
  if ($('dataset').value) params.set('dataset', $('dataset').value);
  if ($('lenient').checked) params.set('lenient', '1');
  if (!$('extras').checked) params.set('extras', '0');
  if (linesMode()) params.set('tab', 'lines');
  if ($('lines').value) params.set('lines', $('lines').value);
  if ($('where').value) params.set('where', $('where').value);
  if ($('set').value) params.set('set', $('set').value);
  history.replaceState(null, '', '#' + params.toString());
}

function loadState() {
  const params = new URLSearchParams(location.hash.slice(1));
  $('pipe').value = params.get('pipe') ?? 'static:AtEst | strtolower | strtoupper | prefix:b | md5';
  $('dataset').value = params.get('dataset') ?? '{"name": "AtEst", "n": 7}';
  $('lenient').checked = params.get('lenient') === '1';
  $('extras').checked = params.get('extras') !== '0';
  $('lines').value = params.get('lines') ?? '{"name":"AtEst"}\n{"name":"Bob"}\n{"x":1}';
  $('where').value = params.get('where') ?? '';
  $('set').value = params.get('set') ?? '';
  selectTab(params.get('tab') === 'lines' ? 'lines' : 'dataset', false);
}

function selectTab(name, focus) {
  for (const tab of ['dataset', 'lines']) {
    const selected = tab === name;
    $(`tab-${tab}`).setAttribute('aria-selected', String(selected));
    $(`tab-${tab}`).tabIndex = selected ? 0 : -1;
    $(`panel-${tab}`).hidden = !selected;
  }
  if (focus) $(`tab-${name}`).focus();
}

// Completion of the command word before the caret, with its signature.
const completion = { items: [], active: -1 };

function wordBeforeCaret() {
  const area = $('pipe');
  const before = area.value.slice(0, area.selectionStart);
  const match = /(?:^|[|\s])([A-Za-z_][\w-]*)$/.exec(before);
  return match ? { word: match[1], start: area.selectionStart - match[1].length } : null;
}

function showCompletions() {
  const list = $('completions');
  const at = wordBeforeCaret();
  completion.items = [];
  if (at) {
    for (const command of state.commands) {
      for (const word of command.words) {
        if (word.startsWith(at.word) && word !== at.word) completion.items.push({ word, command });
      }
    }
    completion.items = completion.items.slice(0, 12);
  }
  completion.active = completion.items.length ? 0 : -1;
  list.replaceChildren(...completion.items.map((item, i) => {
    const li = document.createElement('li');
    li.role = 'option';
    li.id = `completion-${i}`;
    li.setAttribute('aria-selected', String(i === completion.active));
    const sig = document.createElement('span');
    sig.className = 'sig';
    sig.textContent = `${item.command.signature} (${item.command.servedBy})`;
    li.append(item.word, sig);
    li.addEventListener('mousedown', (e) => { e.preventDefault(); accept(i); });
    return li;
  }));
  list.hidden = completion.items.length === 0;
  $('pipe').setAttribute('aria-expanded', String(!list.hidden));
}

function moveCompletion(step) {
  if (completion.active < 0) return;
  completion.active = (completion.active + step + completion.items.length) % completion.items.length;
  [...$('completions').children].forEach((li, i) => li.setAttribute('aria-selected', String(i === completion.active)));
  $('pipe').setAttribute('aria-activedescendant', `completion-${completion.active}`);
}

function accept(i) {
  const at = wordBeforeCaret();
  const item = completion.items[i];
  if (!at || !item) return;
  const area = $('pipe');
  const takes = item.command.arguments.length > 0;
  const insert = item.word + (takes ? ':' : '');
  area.value = area.value.slice(0, at.start) + insert + area.value.slice(area.selectionStart);
  area.setSelectionRange(at.start + insert.length, at.start + insert.length);
  hideCompletions();
  changed();
}

function hideCompletions() {
  completion.items = [];
  completion.active = -1;
  $('completions').hidden = true;
  $('pipe').setAttribute('aria-expanded', 'false');
}

// The command table of the chosen set, for completion.
function loadCommands() {
  api('/api/commands' + ($('extras').checked ? '' : '?extras=0')).then((r) => {
    state.commands = r.commands;
    document.body.dataset.commands = 'loaded';
    if (document.activeElement === $('pipe')) showCompletions();
  }).catch(() => {});
}

function setUp() {
  loadState();
  $('pipe').addEventListener('input', () => { showCompletions(); markPipe(); changed(); });
  $('pipe').addEventListener('blur', hideCompletions);
  $('pipe').addEventListener('keydown', (e) => {
    const open = !$('completions').hidden;
    if (open && e.key === 'ArrowDown') { e.preventDefault(); moveCompletion(1); }
    else if (open && e.key === 'ArrowUp') { e.preventDefault(); moveCompletion(-1); }
    else if (open && (e.key === 'Tab' || e.key === 'Enter')) { e.preventDefault(); accept(completion.active); }
    else if (open && e.key === 'Escape') { e.preventDefault(); hideCompletions(); }
  });
  for (const id of ['dataset', 'lines', 'where', 'set']) $(id).addEventListener('input', changed);
  $('dataset').addEventListener('input', () => datasetEditor.mark([]));
  $('lenient').addEventListener('change', changed);
  $('extras').addEventListener('change', () => { loadCommands(); changed(); });
  $('evaluate').addEventListener('click', evaluate);
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) { e.preventDefault(); evaluate(); }
  });
  for (const tab of ['dataset', 'lines']) {
    $(`tab-${tab}`).addEventListener('click', () => { selectTab(tab, true); evaluate(); });
    $(`tab-${tab}`).addEventListener('keydown', (e) => {
      if (e.key === 'ArrowRight' || e.key === 'ArrowLeft') {
        selectTab(tab === 'dataset' ? 'lines' : 'dataset', true);
        evaluate();
      }
    });
  }
  window.addEventListener('hashchange', () => { loadState(); loadCommands(); evaluate(); });
  loadCommands();
  markPipe();
  evaluate();
}

setUp();
