import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { bridgeScript, hostStandIn, usePages } from './harness.mjs';

// A test that waits for something that never comes fails instead of hanging.
const LIMIT = { timeout: 60_000 };
// The bridge's piece: 512 KiB of Base64 text, 384 KiB of bytes.
const PIECE_CHARS = 512 * 1024;
const PIECE_BYTES = (PIECE_CHARS / 4) * 3;
// Where the host takes bytes: 1 MiB of them.
const BYTE_PIECE = 1024 * 1024;

const open = usePages();

// Waits in the page until a download's end (or abort) was posted, then sums up what was posted:
// the kinds in order, the begin, each piece's seq and length, whether one id runs through, and
// whether the pieces together are the page's window.__expected.
async function transferOf(page) {
  await page.waitForFunction(() => window.__posted.some((m) => m && (m.type === 'downloadEnd' || m.type === 'downloadAbort')));
  return page.evaluate(() => {
    const posted = window.__posted;
    const pieces = posted.filter((m) => m.type === 'downloadChunk');
    return {
      kinds: posted.map((m) => m.type),
      begin: posted[0],
      seqs: pieces.map((m) => m.seq),
      lengths: pieces.map((m) => m.data.length),
      oneId: posted.every((m) => m.id === posted[0].id) && typeof posted[0].id === 'string' && posted[0].id !== '',
      last: posted[posted.length - 1],
      // Compared here: the texts are megabytes long.
      makeTheFile: pieces.map((m) => m.data).join('') === window.__expected
    };
  });
}

// Puts a blob link of `size` pseudo-random bytes on the page, its address made by `make`, clicks
// it, and keeps the bytes' Base64 text (made in slices, the page's own way) to compare with. It
// counts the page's fetches.
const clickLargeBlob = (size, make = 'URL.createObjectURL') => `(() => {
  window.__fetches = 0;
  const pageFetch = window.fetch;
  window.fetch = function () { window.__fetches++; return pageFetch.apply(this, arguments); };
  const bytes = new Uint8Array(${size});
  let seed = 7;
  for (let i = 0; i < bytes.length; i++) { seed = (seed * 1103515245 + 12345) >>> 0; bytes[i] = seed >>> 24; }
  let binary = '';
  for (let i = 0; i < bytes.length; i += 32768) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
  window.__expected = btoa(binary);
  // The page's timers keep running while the download crosses.
  window.__ticks = [];
  const tick = () => { window.__ticks.push(window.__posted.length); if (window.__ticks.length < 10000) setTimeout(tick, 0); };
  setTimeout(tick, 0);
  const link = document.createElement('a');
  link.href = ${make}(new Blob([bytes], { type: 'application/pdf' }));
  link.download = 'big.pdf';
  document.body.append(link);
  link.click();
})()`;

describe('a download longer than one piece', () => {
  const ways = [
    { way: 'encoded by the script engine', before: '' },
    { way: 'read through a file reader', before: 'delete Uint8Array.prototype.toBase64;' }
  ];
  // An address the bridge saw made is read from its Blob; one made where the bridge could not see
  // it (a worker, another frame; here the function as it was before the bridge) is fetched.
  const addresses = [
    { address: 'made by the document', make: 'URL.createObjectURL', fetches: 0 },
    { address: 'made out of the bridge\'s sight', make: 'window.__unseenCreateObjectURL', fetches: 1 }
  ];
  const unseen = 'window.__unseenCreateObjectURL = URL.createObjectURL.bind(URL);';
  for (const { way, before } of ways) for (const { address, make, fetches } of addresses) {
    test(`a blob link crosses as begin, pieces in order and end (${way}; ${address})`, LIMIT, async () => {
      const size = 5 * 1024 * 1024 + 1;  // not a whole number of Base64 groups: the last one is padded
      const { page } = await open('blank.html', [hostStandIn, before, unseen, bridgeScript]);
      await page.evaluate(clickLargeBlob(size, make));
      const transfer = await transferOf(page);
      assert.equal(await page.evaluate(() => window.__fetches), fetches);
      const pieces = Math.ceil((Math.ceil(size / 3) * 4) / PIECE_CHARS);

      assert.deepEqual(transfer.kinds, ['downloadBegin', ...Array(pieces).fill('downloadChunk'), 'downloadEnd']);
      assert.deepEqual(transfer.begin, {
        type: 'downloadBegin', id: transfer.begin.id, fileName: 'big.pdf', mimeType: 'application/pdf',
        encoding: 'base64', size
      });
      assert.ok(transfer.oneId, 'every message carries the begin\'s id');
      assert.deepEqual(transfer.seqs, [...Array(pieces).keys()]);
      for (const length of transfer.lengths) {
        assert.ok(length % 4 === 0 && length <= PIECE_CHARS, `a piece of ${length} characters`);
      }
      assert.ok(transfer.makeTheFile, 'the pieces make the file');
      // The page ran between pieces: a timer of its own saw the download half sent.
      const ticks = await page.evaluate(() => window.__ticks);
      assert.ok(ticks.some((seen) => seen > 1 && seen < transfer.kinds.length), `ticks saw ${[...new Set(ticks)]}`);
      await page.close();
    });
  }

  // The Linux edition's channel says that it takes bytes: a file's pieces then cross as the
  // bytes read from it, each in a buffer of its own (crossing copies a view's whole buffer).
  const takingBytes = `
    window.__posted = [];
    window.chrome = { webview: { postMessage: function (value) { window.__posted.push(value); } } };
    Object.defineProperty(window.chrome.webview.postMessage, 'takesBytes', { value: true });`;
  for (const { address, make, fetches } of addresses) {
    test(`where the host takes bytes, a blob link crosses as byte pieces (${address})`, LIMIT, async () => {
      const size = 2 * BYTE_PIECE + 5;
      const { page } = await open('blank.html', [takingBytes, unseen, bridgeScript]);
      await page.evaluate(clickLargeBlob(size, make));
      await page.waitForFunction(() => window.__posted.some((m) => m && (m.type === 'downloadEnd' || m.type === 'downloadAbort')));
      const transfer = await page.evaluate(() => {
        const posted = window.__posted;
        const pieces = posted.filter((m) => m.type === 'downloadChunk');
        const all = new Uint8Array(pieces.reduce((sum, m) => sum + m.data.length, 0));
        let at = 0;
        for (const m of pieces) { all.set(m.data, at); at += m.data.length; }
        let binary = '';
        for (let i = 0; i < all.length; i += 32768) binary += String.fromCharCode.apply(null, all.subarray(i, i + 32768));
        return {
          kinds: posted.map((m) => m.type),
          begin: posted[0],
          seqs: pieces.map((m) => m.seq),
          ownBuffers: pieces.every((m) => m.data instanceof Uint8Array && m.data.byteOffset === 0 &&
            m.data.byteLength === m.data.buffer.byteLength),
          lengths: pieces.map((m) => m.data.length),
          makeTheFile: btoa(binary) === window.__expected
        };
      });
      assert.equal(await page.evaluate(() => window.__fetches), fetches);
      assert.deepEqual(transfer.kinds, ['downloadBegin', 'downloadChunk', 'downloadChunk', 'downloadChunk', 'downloadEnd']);
      assert.deepEqual(transfer.begin, {
        type: 'downloadBegin', id: transfer.begin.id, fileName: 'big.pdf', mimeType: 'application/pdf',
        encoding: 'bytes', size
      });
      assert.deepEqual(transfer.seqs, [0, 1, 2]);
      assert.deepEqual(transfer.lengths, [BYTE_PIECE, BYTE_PIECE, 5]);
      assert.ok(transfer.ownBuffers, 'each piece is a Uint8Array of its own bytes alone');
      assert.ok(transfer.makeTheFile, 'the pieces make the file');
      await page.close();
    });
  }

  // Where it also takes Blobs (the Linux edition's), a piece of a Blob the document made goes as
  // the Blob's slice, unread: the host channel reads it, so the page copies nothing itself. A
  // piece the host channel could not send fails its answer, and the download ends with the reason.
  const takingBlobs = `
    window.__posted = [];
    window.__refuse = false;
    window.chrome = { webview: { postMessage: function (value) {
      window.__posted.push(value);
      return window.__refuse && value.type === 'downloadChunk'
        ? Promise.reject(new Error('the file could not be read: gone')) : Promise.resolve();
    } } };
    Object.defineProperty(window.chrome.webview.postMessage, 'takesBytes', { value: true });
    Object.defineProperty(window.chrome.webview.postMessage, 'takesBlobs', { value: true });`;
  test('where the host takes Blobs, a blob link crosses as slices of its Blob, unread', LIMIT, async () => {
    const size = 2 * BYTE_PIECE + 5;
    const { page } = await open('blank.html', [takingBlobs, bridgeScript]);
    await page.evaluate(clickLargeBlob(size));
    await page.waitForFunction(() => window.__posted.some((m) => m && (m.type === 'downloadEnd' || m.type === 'downloadAbort')));
    const transfer = await page.evaluate(async () => {
      const posted = window.__posted;
      const pieces = posted.filter((m) => m.type === 'downloadChunk');
      const read = await new Blob(pieces.map((m) => m.data)).arrayBuffer();
      const all = new Uint8Array(read);
      let binary = '';
      for (let i = 0; i < all.length; i += 32768) binary += String.fromCharCode.apply(null, all.subarray(i, i + 32768));
      return {
        kinds: posted.map((m) => m.type),
        encoding: posted[0].encoding,
        seqs: pieces.map((m) => m.seq),
        blobs: pieces.every((m) => m.data instanceof Blob),
        sizes: pieces.map((m) => m.data.size),
        makeTheFile: btoa(binary) === window.__expected
      };
    });
    assert.equal(await page.evaluate(() => window.__fetches), 0);
    assert.deepEqual(transfer.kinds, ['downloadBegin', 'downloadChunk', 'downloadChunk', 'downloadChunk', 'downloadEnd']);
    assert.equal(transfer.encoding, 'bytes');
    assert.deepEqual(transfer.seqs, [0, 1, 2]);
    assert.ok(transfer.blobs, 'each piece is a Blob');
    assert.deepEqual(transfer.sizes, [BYTE_PIECE, BYTE_PIECE, 5]);
    assert.ok(transfer.makeTheFile, 'the slices make the file');

    await page.evaluate(() => { window.__posted = []; window.__refuse = true; });
    await page.evaluate(clickLargeBlob(size));
    await page.waitForFunction(() => window.__posted.some((m) => m && (m.type === 'downloadEnd' || m.type === 'downloadAbort')));
    const failed = await page.evaluate(() => window.__posted.map((m) => m.type === 'downloadAbort' ? m.reason : m.type));
    assert.deepEqual(failed.slice(0, 2), ['downloadBegin', 'downloadChunk']);
    assert.match(failed[2], /could not be read: gone/);
    assert.equal(failed.length, 3);
    await page.close();
  });

  test('where the host channel answers once it has taken a message, each piece waits for the answer', LIMIT,
    async () => {
      const answering = `
        window.__posted = [];
        window.__answers = [];
        window.chrome = { webview: { postMessage: function (value) {
          window.__posted.push(value);
          return new Promise(function (resolve) { window.__answers.push(resolve); });
        } } };`;
      const { page } = await open('blank.html', [answering, bridgeScript]);
      await page.evaluate(clickLargeBlob(3 * PIECE_BYTES - 1));
      const posted = () => page.evaluate(() => window.__posted.map((m) => m.type));
      for (let taken = 1; taken <= 3; taken++) {
        // The begin and `taken` pieces are out; no further piece comes until the last one is answered.
        await page.waitForFunction((n) => window.__posted.length === n, taken + 1);
        await new Promise((resolve) => setTimeout(resolve, 300));
        assert.deepEqual(await posted(), ['downloadBegin', ...Array(taken).fill('downloadChunk')]);
        await page.evaluate(() => window.__answers[window.__answers.length - 1]());
      }
      const transfer = await transferOf(page);
      assert.deepEqual(transfer.kinds, ['downloadBegin', 'downloadChunk', 'downloadChunk', 'downloadChunk', 'downloadEnd']);
      assert.ok(transfer.makeTheFile);
      await page.close();
    });

  test('where the host answers each piece with a message of its own (WebView2), each piece waits for it', LIMIT,
    async () => {
      // postMessage returns nothing; the host answers {veltrinTaken: {id, seq}} on the channel's
      // message event, here a moment after it took the piece, and once out of order for another id.
      const answeringByMessage = `
        window.__posted = [];
        window.__early = 0;
        window.__listeners = [];
        let unanswered = 0;
        window.chrome = { webview: {
          addEventListener: function (type, listener) { if (type === 'message') window.__listeners.push(listener); },
          postMessage: function (value) {
            window.__posted.push(value);
            if (!value || value.type !== 'downloadChunk') return;
            if (unanswered) window.__early++;
            unanswered++;
            const tell = (data) => window.__listeners.forEach((listener) => listener({ data }));
            setTimeout(() => {
              tell({ veltrinTaken: { id: 'another', seq: value.seq } });
              setTimeout(() => { unanswered--; tell({ veltrinTaken: { id: value.id, seq: value.seq } }); }, 40);
            }, 40);
          }
        } };`;
      const { page } = await open('blank.html', [answeringByMessage, bridgeScript]);
      await page.evaluate(clickLargeBlob(4 * PIECE_BYTES - 1));
      const transfer = await transferOf(page);
      assert.deepEqual(transfer.kinds, ['downloadBegin', ...Array(4).fill('downloadChunk'), 'downloadEnd']);
      assert.ok(transfer.makeTheFile);
      assert.equal(await page.evaluate(() => window.__early), 0, 'a piece went before the one before it was taken');
      await page.close();
    });

  test('a host with a message event that never answers still gets every piece', LIMIT, async () => {
    const silent = `
      window.__posted = [];
      window.chrome = { webview: {
        addEventListener: function () {},
        postMessage: function (value) { window.__posted.push(value); }
      } };`;
    const { page } = await open('blank.html', [silent, bridgeScript]);
    await page.evaluate(clickLargeBlob(4 * PIECE_BYTES - 1));
    const transfer = await transferOf(page);
    assert.deepEqual(transfer.kinds, ['downloadBegin', ...Array(4).fill('downloadChunk'), 'downloadEnd']);
    assert.ok(transfer.makeTheFile);
    await page.close();
  });

  test('a long text given to the explicit call is cut between characters, never inside one', LIMIT, async () => {
    const { page } = await open('blank.html');
    const [returned, utf8Bytes] = await page.evaluate((n) => {
      window.__expected = 'a'.repeat(n - 1) + '\u{1F4E6}' + '\u00e9'.repeat(n) + '\ud800';
      return [tessoranNativeDownload('big.txt', 'text/plain', window.__expected),
        new TextEncoder().encode(window.__expected).length];
    }, PIECE_CHARS);
    assert.equal(returned, true);
    const transfer = await transferOf(page);

    assert.deepEqual(transfer.kinds, ['downloadBegin', 'downloadChunk', 'downloadChunk', 'downloadChunk', 'downloadEnd']);
    assert.deepEqual(transfer.lengths, [PIECE_CHARS - 1, PIECE_CHARS, 3]);
    // The size the file will have: the text's UTF-8 bytes, a lone surrogate as U+FFFD.
    assert.equal(transfer.begin.size, utf8Bytes);
    assert.equal(transfer.begin.encoding, 'utf8');
    assert.ok(transfer.makeTheFile);
    await page.close();
  });

  test('a message the page posts itself through the entry point crosses in pieces too', LIMIT, async () => {
    const { page } = await open('blank.html');
    await page.evaluate((n) => {
      window.__expected = 'QUJD'.repeat(n / 4 + 1);
      NativeDownloads.postMessage(JSON.stringify(
        { type: 'download', fileName: 'x.bin', mimeType: 'a/b', encoding: 'base64', content: window.__expected }));
    }, PIECE_CHARS);
    const transfer = await transferOf(page);
    assert.deepEqual(transfer.lengths, [PIECE_CHARS, 4]);
    assert.equal(transfer.begin.size, ((PIECE_CHARS + 4) / 4) * 3);
    assert.equal(transfer.begin.fileName, 'x.bin');
    assert.ok(transfer.makeTheFile);
    await page.close();
  });

  test('a host channel that fails part way gets the abort', LIMIT, async () => {
    const failing = `
      window.__posted = [];
      window.chrome = { webview: { postMessage: function (value) {
        if (value.type === 'downloadChunk' && value.seq === 1) throw new Error('channel closed');
        window.__posted.push(value);
      } } };`;
    const { page } = await open('blank.html', [failing, bridgeScript]);
    await page.evaluate((n) => tessoranNativeDownload('a.txt', 'text/plain', 'x'.repeat(n)), PIECE_CHARS * 3);
    const transfer = await transferOf(page);
    assert.deepEqual(transfer.kinds, ['downloadBegin', 'downloadChunk', 'downloadAbort']);
    assert.equal(transfer.last.reason, 'The page could not hand the file over (channel closed).');
    await page.close();
  });

  test('a host channel that fails at once throws to the caller, as for a whole message', LIMIT, async () => {
    const failing = `window.chrome = { webview: { postMessage: function () { throw new Error('no host'); } } };`;
    const { page } = await open('blank.html', [failing, bridgeScript]);
    const thrown = await page.evaluate((n) => {
      try {
        tessoranNativeDownload('a.txt', 'text/plain', 'x'.repeat(n));
        return null;
      } catch (error) {
        return error.message;
      }
    }, PIECE_CHARS * 2);
    assert.equal(thrown, 'no host');
    await page.close();
  });

  test('a page\'s own entry point still gets the whole message as JSON text', LIMIT, async () => {
    const { page } = await open('blank.html');
    const lengths = await page.evaluate((n) => {
      const texts = [];
      window.NativeDownloads = { postMessage: (text) => texts.push(text) };
      tessoranNativeDownload('a.txt', 'text/plain', 'x'.repeat(n));
      return texts.map((t) => JSON.parse(t).content.length);
    }, PIECE_CHARS * 2);
    assert.deepEqual(lengths, [PIECE_CHARS * 2]);
    await page.close();
  });
});
