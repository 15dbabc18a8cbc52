// @ts-check
// The application files: each one a form completes is downloaded and kept in
// this browser's storage, newest first, to be downloaded again or removed.
// Every tab of the page shares the list; each entry has an identity of its
// own, so a removal removes that entry whatever the other tabs have added.

const storage_key = 'quarn-applications';
// Entries this page could not read: kept, never destroyed, for a person (or
// a later page) to look at.
const set_aside_key = 'quarn-applications-set-aside';
const stored_limit = 50;     // applications kept, newest first

/** @typedef {{ id: string, name: string, saved: string, bytes: string }} stored_file */

// Bytes as a string of char codes 0..255: how they are kept in storage.
/** @param {Uint8Array} bytes */
const bytes_to_text = (bytes) => Array.from(bytes, (byte) => String.fromCharCode(byte)).join('');
/** @param {string} text */
const text_to_bytes = (text) => Uint8Array.from(text, (character) => character.charCodeAt(0));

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

/**
 * @param {{ list: HTMLElement, state: HTMLElement, after_click: (event: MouseEvent) => void }} parts
 */
export function make_files({ list, state, after_click }) {
  /** @type {string[]} */
  let notices = [];

  const show_notices = () => { state.textContent = notices.join(' '); };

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

  // The stored list as this page can use it. Whatever the storage holds,
  // this returns a list: what it cannot read is set aside (and the list
  // written back without it), with a notice.
  /** @returns {stored_file[]} */
  function stored_files() {
    let raw;
    try {
      raw = localStorage.getItem(storage_key);
    } catch {
      return [];
    }
    if (raw === null) return [];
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
    for (const entry of entries) {
      if (!readable(entry)) continue;
      // Entries kept before they had identities get one now.
      if (entry.id === undefined) changed = true;
      files.push({ id: entry.id ?? new_id(), name: entry.name, saved: entry.saved, bytes: entry.bytes });
    }
    if (changed) {
      if (unreadable.length > 0 && !set_aside(unreadable)) return files;   // nothing is written over what cannot be kept
      try {
        localStorage.setItem(storage_key, JSON.stringify(files));
      } catch {
        // The list stays as it was; this page shows what it could read.
      }
      if (unreadable.length > 0) {
        notices.push(`${unreadable.length === 1 ? 'One stored entry' : `${unreadable.length} stored entries`} ` +
                     `could not be read; kept in this browser's storage under "${set_aside_key}".`);
        show_notices();
      }
    }
    return files;
  }

  /** @param {stored_file[]} files */
  function write(files) {
    localStorage.setItem(storage_key, JSON.stringify(files.slice(0, stored_limit)));
  }

  function show() {
    const items = stored_files().map((file) => {
      const item = document.createElement('li');
      const when = document.createElement('span');
      when.className = 'when';
      when.id = `saved-${file.id}`;
      when.textContent = new Date(file.saved).toLocaleString();
      const get = document.createElement('button');
      get.textContent = file.name;
      get.setAttribute('aria-label', `Download ${file.name}`);
      get.setAttribute('aria-describedby', when.id);
      get.addEventListener('click', (event) => {
        download(file.name, text_to_bytes(file.bytes));
        after_click(event);
      });
      const remove = document.createElement('button');
      remove.textContent = '\u00d7';
      remove.className = 'remove';
      remove.setAttribute('aria-label', `Remove ${file.name}`);
      remove.setAttribute('aria-describedby', when.id);
      remove.addEventListener('click', (event) => {
        forget(file.id);
        after_click(event);
      });
      item.append(get, when, remove);
      return item;
    });
    list.replaceChildren(...items);
  }

  /** @param {string} id */
  function forget(id) {
    try {
      write(stored_files().filter((file) => file.id !== id));
    } catch {
      // Storage that cannot be written cannot hold the entry either.
    }
    show();
  }

  /** @param {string} name @param {Uint8Array} bytes */
  function keep(name, bytes) {
    const files = stored_files();
    files.unshift({ id: new_id(), name, saved: new Date().toISOString(), bytes: bytes_to_text(bytes) });
    notices = notices.filter((notice) => !notice.includes(' was downloaded but '));
    try {
      write(files);
    } catch (error) {
      notices.push(`${name} was downloaded but could not be kept in this browser (${/** @type {Error} */ (error).name}).`);
    }
    show_notices();
    show();
  }

  // Another tab's change to the list shows here too.
  window.addEventListener('storage', (event) => {
    if (event.key === storage_key || event.key === null) show();
  });
  show();
  return { keep, show };
}
