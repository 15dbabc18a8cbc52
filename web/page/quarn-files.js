// @ts-check
// The application files: each one a form completes is downloaded and kept in
// this browser's storage, newest first, to be downloaded again, copied as
// text, sent by e-mail (where the site names an address) or removed.
// Every tab of the page shares the list; each entry has an identity of its
// own, so a removal removes that entry whatever the other tabs have added.
// Nothing this page cannot read is ever written over: it is set aside under
// a key of its own, and where even that is refused, the list stays as it is.

const storage_key = 'quarn-applications';
// Entries this page could not read: kept, never destroyed, for a person (or
// a later page) to look at.
const set_aside_key = 'quarn-applications-set-aside';
const stored_limit = 50;     // applications kept, newest first
// The site's own settings, beside index.html, which a group edits:
// {"mail": "apply@group.example"} gives every application a mail link.
const site_settings = 'site.json';

/** @typedef {{ id: string, name: string, saved: string, bytes: string }} stored_file */

// Bytes as a string of char codes 0..255: how they are kept in storage.
/** @param {Uint8Array} bytes */
const bytes_to_text = (bytes) => Array.from(bytes, (byte) => String.fromCharCode(byte)).join('');
/** @param {string} text */
const text_to_bytes = (text) => Uint8Array.from(text, (character) => character.charCodeAt(0));

// Code page 437 as Unicode: the PC's pictures for the codes below 0x20 and
// 0x7F, ASCII between, and the upper half.
const cp437 = [...'\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼',
  ...Array.from({ length: 0x5F }, (_, at) => String.fromCharCode(0x20 + at)), '⌂',
  ...'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0'];

// An application file as text: its code page 437 as Unicode, and its line
// ends (0D 0A 0D, or any other run of one CR and one LF) as one line feed.
/** @param {string} bytes   char codes 0..255 */
export function application_text(bytes) {
  return bytes.split(/\r\n\r?|\n\r?|\r/).map((line) => Array.from(line, (byte) => cp437[byte.charCodeAt(0)]).join('')).join('\n');
}

// An address the site's settings may name: one @, no spaces, and none of the
// characters that would change what the mailto: link says.
const mail_address = /^[^\s@<>()[\]\\,;:"?&#%]+@[^\s@<>()[\]\\,;:"?&#%]+\.[^\s@<>()[\]\\,;:"?&#%.]+$/;

/** @param {unknown} settings @returns {string | null} */
function mail_of(settings) {
  if (typeof settings !== 'object' || settings === null) return null;
  const { mail } = /** @type {Record<string, unknown>} */ (settings);
  return typeof mail === 'string' && mail.length <= 254 && mail_address.test(mail) ? mail : null;
}

// A message's line ends are CR LF, in a link's body as anywhere in mail.
/** @param {string} address @param {string} name @param {string} text */
const mail_link = (address, name, text) =>
  `mailto:${address}?subject=${encodeURIComponent(name)}&body=${encodeURIComponent(text.replace(/\n/g, '\r\n'))}`;

const application_name = /^QUARN[A-Z]{3}\.APP$/;

/** @param {unknown} entry @returns {entry is { name: string, saved: string, bytes: string, id?: string }} */
function readable(entry) {
  if (typeof entry !== 'object' || entry === null) return false;
  const { name, saved, bytes, id } = /** @type {Record<string, unknown>} */ (entry);
  return typeof name === 'string' && application_name.test(name) && typeof saved === 'string' &&
         !Number.isNaN(Date.parse(saved)) && typeof bytes === 'string' && !/[^\0-\xff]/.test(bytes) &&
         (id === undefined || typeof id === 'string');
}

const new_id = () => `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;

/** @param {string} name @param {Uint8Array} bytes */
export function download(name, bytes) {
  const url = URL.createObjectURL(new Blob([/** @type {BlobPart} */ (bytes)], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

// Puts the text on the clipboard; where the page may not use the clipboard's
// interface (a site served over plain http), through a selected text.
/** @param {string} text */
async function copy_text(text) {
  try {
    await navigator.clipboard.writeText(text);
    return;
  } catch (error) {
    const scratch = document.createElement('textarea');
    scratch.value = text;
    scratch.setAttribute('readonly', '');
    scratch.style.position = 'fixed';
    scratch.style.opacity = '0';
    document.body.append(scratch);
    scratch.select();
    const copied = document.execCommand('copy');
    scratch.remove();
    if (!copied) throw error;
  }
}

/** @param {unknown} error */
const reason = (error) => (error instanceof Error ? error.name : String(error));

/**
 * `kept` hears of each file given to keep: kept, or why not (null when kept).
 * @param {{ list: HTMLElement, state: HTMLElement, after_click: (event: MouseEvent) => void,
 *           kept?: (name: string, problem: string | null) => void }} parts
 */
export function make_files({ list, state, after_click, kept }) {
  // What the list's state line says, one text per subject.
  /** @type {Map<string, string>} */
  const notices = new Map();
  /** @type {string | null} */
  let mail = null;

  const show_notices = () => { state.textContent = [...notices.values()].join(' '); };
  /** @param {string} subject @param {string | null} text */
  const notice = (subject, text) => {
    if (text === null) notices.delete(subject);
    else notices.set(subject, text);
    show_notices();
  };

  // Moves what cannot be read to its own key, beside what was set aside
  // before; false when the storage refuses.
  /** @param {unknown[]} entries */
  function set_aside(entries) {
    try {
      let kept = [];
      try {
        const before = JSON.parse(localStorage.getItem(set_aside_key) ?? '[]');
        if (Array.isArray(before)) kept = before;
        else kept = [before];
      } catch {
        kept = [localStorage.getItem(set_aside_key)];
      }
      localStorage.setItem(set_aside_key, JSON.stringify([...kept, ...entries]));
      return true;
    } catch {
      return false;
    }
  }

  // The stored list as this page can use it, and whether the list may be
  // written: what this page cannot read is set aside (and the list written
  // back without it), with a notice; where it cannot be set aside, the list
  // stays as it stands and may not be written until it can.
  /** @returns {{ files: stored_file[], writable: boolean }} */
  function stored_files() {
    let raw;
    try {
      raw = localStorage.getItem(storage_key);
    } catch {
      return { files: [], writable: false };
    }
    if (raw === null) return { files: [], writable: true };
    /** @type {unknown} */
    let value;
    try {
      value = JSON.parse(raw);
    } catch {
      value = undefined;
    }
    const entries = Array.isArray(value) ? value : [];
    /** @type {unknown[]} */
    const unreadable = Array.isArray(value) ? entries.filter((entry) => !readable(entry)) : [raw];
    let changed = unreadable.length > 0;
    /** @type {stored_file[]} */
    const files = [];
    entries.forEach((entry, at) => {
      if (!readable(entry)) return;
      // Entries kept before they had identities get one now, the same on
      // every read until it is written.
      if (entry.id === undefined) changed = true;
      files.push({ id: entry.id ?? `kept-${at}-${entry.saved}`, name: entry.name, saved: entry.saved, bytes: entry.bytes });
    });
    if (!changed) return { files, writable: true };
    const count = unreadable.length === 1 ? 'One stored entry' : `${unreadable.length} stored entries`;
    if (unreadable.length > 0 && !set_aside(unreadable)) {
      notice('unreadable', `${count} could not be read, and this browser's storage is too full to set ` +
                           `${unreadable.length === 1 ? 'it' : 'them'} aside: the list is kept as it stands, ` +
                           'and nothing can be added to it or removed from it until there is room.');
      return { files, writable: false };
    }
    try {
      localStorage.setItem(storage_key, JSON.stringify(files));
    } catch {
      // What could not be read is set aside; the list, unwritten, still
      // holds it too, and holds only what this page can read once written.
    }
    if (unreadable.length > 0) {
      notice('unreadable', `${count} could not be read; kept in this browser's storage under "${set_aside_key}".`);
    }
    return { files, writable: true };
  }

  // The whole list written, or an error: never a list that lost what this
  // page could not read.
  /** @param {(files: stored_file[]) => stored_file[]} change */
  function change_list(change) {
    const { files, writable } = stored_files();
    if (!writable) throw new Error('the stored list holds entries this page cannot read, which cannot be set aside');
    localStorage.setItem(storage_key, JSON.stringify(change(files).slice(0, stored_limit)));
  }

  /** @param {stored_file} file */
  function item_of(file) {
    const item = document.createElement('li');
    const when = document.createElement('span');
    when.className = 'when';
    when.id = `saved-${file.id}`;
    when.textContent = new Date(file.saved).toLocaleString();
    /** @param {string} text @param {string} label @param {(event: MouseEvent) => void} action */
    const button = (text, label, action) => {
      const made = document.createElement('button');
      made.textContent = text;
      made.setAttribute('aria-label', label);
      made.setAttribute('aria-describedby', when.id);
      made.addEventListener('click', action);
      return made;
    };
    const get = button(file.name, `Download ${file.name}`, (event) => {
      download(file.name, text_to_bytes(file.bytes));
      after_click(event);
    });
    // Each name begins with the button's visible words, which speech control
    // users say to press it.
    const copy = button('Copy as text', `Copy as text: ${file.name}`, (event) => {
      copy_text(application_text(file.bytes))
        .then(() => notice('copy', `${file.name} was copied as text.`))
        .catch((error) => notice('copy', `${file.name} could not be copied (${reason(error)}).`));
      after_click(event);
    });
    copy.className = 'copy';
    const remove = button('\u00d7', `Remove ${file.name}`, (event) => {
      forget(file);
      after_click(event);
    });
    remove.className = 'remove';
    item.append(get, when, copy);
    if (mail !== null) {
      const send = document.createElement('a');
      send.className = 'mail';
      send.textContent = 'Send by e-mail';
      send.href = mail_link(mail, file.name, application_text(file.bytes));
      send.setAttribute('aria-label', `Send by e-mail: ${file.name} to ${mail}`);
      send.setAttribute('aria-describedby', when.id);
      item.append(send);
    }
    item.append(remove);
    return item;
  }

  function show() {
    list.replaceChildren(...stored_files().files.map(item_of));
  }

  /** @param {stored_file} file */
  function forget(file) {
    try {
      change_list((files) => files.filter((kept) => kept.id !== file.id));
      notice('change', null);
    } catch (error) {
      notice('change', `${file.name} could not be removed (${error instanceof DOMException ? error.name : /** @type {Error} */ (error).message}).`);
    }
    show();
  }

  /** @param {string} name @param {Uint8Array} bytes */
  function keep(name, bytes) {
    const file = { id: new_id(), name, saved: new Date().toISOString(), bytes: bytes_to_text(bytes) };
    /** @type {string | null} */
    let problem = null;
    try {
      change_list((files) => [file, ...files]);
      notice('change', null);
    } catch (error) {
      problem = `could not be kept in this browser (${error instanceof DOMException ? error.name : /** @type {Error} */ (error).message})`;
      notice('change', `${name} was downloaded but ${problem}.`);
    }
    show();
    kept?.(name, problem);
  }

  // The site's mail address, where it names one: without it (no file, or
  // one that says nothing usable) the applications have no mail link.
  fetch(site_settings, { cache: 'no-cache' })
    .then((response) => (response.ok ? response.json() : null))
    .then((settings) => {
      mail = mail_of(settings);
      if (mail !== null) show();
    })
    .catch(() => {});

  // Another tab's change to the list shows here too.
  window.addEventListener('storage', (event) => {
    if (event.key === storage_key || event.key === null) show();
  });
  show();
  return { keep, show };
}
