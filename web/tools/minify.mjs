// A small minifier for the page's own scripts: the tokens as TypeScript's
// parser reads them (so a regular expression is never taken for a division),
// without comments or indentation, with a source map back to the original.
// Names are kept as they are: comments and white space are most of what a
// reader's script carries that a browser does not need.
import ts from 'typescript';

// Where a line break between two tokens may go without changing what the
// script says: after or before these tokens a line break can never end a
// statement by itself (automatic semicolons, `return` and its like, `++`).
const open_after = new Set([';', ',', '{', '(', '[', '=', ':', '?', '=>', '&&', '||', '??', '.', '?.',
  '+=', '-=', '*=', '/=', '??=', '||=', '&&=', '===', '!==', '==', '!=', '<', '>', '<=', '>=', '*', '%',
  '&', '|', '^', '!']);
const open_before = new Set(['}', ')', ']', ';', ',', '.', '?.', ':', '=', '?', '&&', '||', '??', '=>',
  '===', '!==', '==', '!=', '*', '%', '&', '|', '^']);

const word = /[\w$\u0080-\uffff\\]/;

// Whether the two tokens, written next to each other, would read as other
// tokens: two words, `+ +`, `- -`, a slash before a slash or a star (a
// comment), a number before a dot.
/** @param {string} before @param {string} after @param {ts.SyntaxKind} before_kind */
function need_space(before, after, before_kind) {
  const last = before[before.length - 1], first = after[0];
  if (word.test(last) && word.test(first)) return true;
  if ((last === '+' || last === '-') && first === last) return true;
  if (last === '/' && (first === '/' || first === '*')) return true;
  if (before_kind === ts.SyntaxKind.NumericLiteral && first === '.') return true;
  return (last === '<' && first === '!') || (last === '-' && first === '>');
}

const base64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
/** @param {number} value */
function vlq(value) {
  let rest = value < 0 ? (-value << 1) | 1 : value << 1;
  let text = '';
  do {
    let digit = rest & 31;
    rest >>>= 5;
    if (rest > 0) digit |= 32;
    text += base64[digit];
  } while (rest > 0);
  return text;
}

/** The leaf tokens of the parsed script, in order, without its doc comments.
 * @param {ts.SourceFile} file @returns {ts.Node[]} */
function tokens_of(file) {
  /** @type {ts.Node[]} */
  const tokens = [];
  /** @param {ts.Node} node */
  const visit = (node) => {
    if (node.kind >= ts.SyntaxKind.FirstJSDocNode && node.kind <= ts.SyntaxKind.LastJSDocNode) return;
    const children = node.getChildren(file);
    if (children.length === 0) {
      if (node.kind !== ts.SyntaxKind.EndOfFileToken && node.getWidth(file) > 0) tokens.push(node);
      return;
    }
    children.forEach(visit);
  };
  visit(file);
  return tokens;
}

/**
 * The script minified, and its source map (naming the original as
 * `source_name`, its text included), which the script says is at map_url.
 * @param {string} text @param {string} name @param {string} source_name @param {string} [map_url]
 * @returns {{ code: string, map: string }}
 */
export function minify(text, name, source_name, map_url = `${name}.map`) {
  const file = ts.createSourceFile(name, text, ts.ScriptTarget.Latest, true, ts.ScriptKind.JS);
  const problems = /** @type {any} */ (file).parseDiagnostics ?? [];
  if (problems.length > 0) {
    throw new Error(`${name}: ${ts.flattenDiagnosticMessageText(problems[0].messageText, '\n')}`);
  }
  let code = '';
  let line = 0, column = 0;            // where the output is
  const lines = [[]];                  // each output line's mappings
  let last_column = 0, last_source_line = 0, last_source_column = 0;
  /** @type {ts.Node | null} */
  let previous = null;
  let previous_text = '';
  for (const token of tokens_of(file)) {
    const start = token.getStart(file);
    const token_text = text.slice(start, token.end);
    if (previous !== null) {
      const between = text.slice(previous.end, start);
      const broken = /[\n\r\u2028\u2029]/.test(between) &&
                     !(open_after.has(previous_text) || open_before.has(token_text) ||
                       (previous_text === '}' && !/^(\+\+|--)/.test(token_text)));
      const separator = broken ? '\n' : need_space(previous_text, token_text, previous.kind) ? ' ' : '';
      code += separator;
      if (separator === '\n') {
        line += 1;
        column = 0;
        last_column = 0;
        lines.push([]);
      } else {
        column += separator.length;
      }
    }
    const at = file.getLineAndCharacterOfPosition(start);
    lines[line].push(vlq(column - last_column) + vlq(0) + vlq(at.line - last_source_line) + vlq(at.character - last_source_column));
    last_column = column;
    last_source_line = at.line;
    last_source_column = at.character;
    code += token_text;
    // A token that spans lines (a template) moves the output's line too.
    const parts = token_text.split(/\r\n|[\n\r\u2028\u2029]/);
    if (parts.length > 1) {
      line += parts.length - 1;
      for (let extra = 1; extra < parts.length; ++extra) lines.push([]);
      column = parts[parts.length - 1].length;
      last_column = 0;
    } else {
      column += token_text.length;
    }
    previous = token;
    previous_text = token_text;
  }
  // The minified script must parse to the same tree, node for node: a line
  // break taken out where it ended a statement would show here.
  const shape = (/** @type {string} */ source) => {
    const parsed = ts.createSourceFile(name, source, ts.ScriptTarget.Latest, true, ts.ScriptKind.JS);
    /** @type {string[]} */
    const kinds = [];
    /** @param {ts.Node} node */
    const walk = (node) => {
      kinds.push(node.getChildCount(parsed) === 0 ? `${node.kind}:${node.getText(parsed)}` : String(node.kind));
      ts.forEachChild(node, walk);
    };
    walk(parsed);
    return kinds.join(' ');
  };
  if (shape(code) !== shape(text)) throw new Error(`${name}: the minified script does not parse as the original does`);
  code += `\n//# sourceMappingURL=${map_url}\n`;
  const map = JSON.stringify({ version: 3, file: name, sources: [source_name], sourcesContent: [text], names: [],
                               mappings: lines.map((segments) => segments.join(',')).join(';') });
  return { code, map };
}
