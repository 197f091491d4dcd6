import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { postedMessages, usePages } from './harness.mjs';

// A test that waits for something that never comes fails instead of hanging.
const LIMIT = { timeout: 30_000 };

const open = usePages();

const DEFAULTS = {
  type: 'download',
  fileName: 'download.txt',
  mimeType: 'application/octet-stream',
  encoding: 'utf8',
  content: ''
};

describe('window.tessoranNativeDownload', () => {
  // Each call is written as page code, so values JSON cannot carry (undefined, NaN) are real.
  const cases = [
    { call: 'tessoranNativeDownload()', expected: DEFAULTS },
    { call: "tessoranNativeDownload(0, null, false, '')", expected: DEFAULTS },
    { call: "tessoranNativeDownload('', NaN, undefined, 0)", expected: DEFAULTS },
    {
      call: "tessoranNativeDownload('orders.csv', 'text/csv', 'YSxi', 'base64')",
      expected: { type: 'download', fileName: 'orders.csv', mimeType: 'text/csv', encoding: 'base64', content: 'YSxi' }
    },
    {
      call: "tessoranNativeDownload(7, 'text/plain', 42, 'utf8')",
      expected: { ...DEFAULTS, fileName: 7, mimeType: 'text/plain', content: 42 }
    },
    {
      call: "tessoranNativeDownload('a.json', true, { rows: [1, 2] }, ['x'])",
      expected: { ...DEFAULTS, fileName: 'a.json', mimeType: true, encoding: ['x'], content: { rows: [1, 2] } }
    }
  ];

  for (const { call, expected } of cases) {
    test(call, LIMIT, async () => {
      const { page } = await open('blank.html');
      // Posting is synchronous: the message is there when the call returns.
      const [returned, posted] = await page.evaluate((code) => [eval(code), window.__posted.slice()], call);
      assert.equal(returned, true);
      assert.equal(posted.length, 1);
      assert.deepEqual(posted[0], expected);
      assert.deepEqual(Object.keys(posted[0]), ['type', 'fileName', 'mimeType', 'encoding', 'content']);
      await page.close();
    });
  }

  test('returns false and posts nothing without a usable entry point', LIMIT, async () => {
    const { page } = await open('blank.html');
    const results = await page.evaluate(() => {
      const answers = [];
      delete window.NativeDownloads;
      answers.push(tessoranNativeDownload('a.txt'));
      window.NativeDownloads = { postMessage: 'not a function' };
      answers.push(tessoranNativeDownload('b.txt'));
      window.NativeDownloads = null;
      answers.push(tessoranNativeDownload('c.txt'));
      return answers;
    });
    assert.deepEqual(results, [false, false, false]);
    assert.deepEqual(await postedMessages(page), []);
    await page.close();
  });

  test('uses an entry point the page put in place later', LIMIT, async () => {
    const { page } = await open('blank.html');
    const seen = await page.evaluate(() => {
      const texts = [];
      window.NativeDownloads = { postMessage: (text) => texts.push(text) };
      tessoranNativeDownload('late.txt', 'text/plain', 'hi');
      return texts;
    });
    // The page's own entry point gets the JSON text, as the shim would.
    assert.equal(seen.length, 1);
    assert.equal(typeof seen[0], 'string');
    assert.deepEqual(JSON.parse(seen[0]), { ...DEFAULTS, fileName: 'late.txt', mimeType: 'text/plain', content: 'hi' });
    assert.deepEqual(await postedMessages(page), []);
    await page.close();
  });

  test('passes the host channel error to its caller', LIMIT, async () => {
    const { page } = await open('blank.html');
    const thrown = await page.evaluate(() => {
      delete window.chrome.webview;
      try {
        tessoranNativeDownload('a.txt');
        return null;
      } catch (error) {
        return error.name;
      }
    });
    assert.equal(thrown, 'TypeError');
    await page.close();
  });
});

describe('window.NativeDownloads.postMessage', () => {
  test('hands JSON text on as the value it holds, the same as the bridge posts', LIMIT, async () => {
    const { page } = await open('blank.html');
    const message = { type: 'download', fileName: 'r.pdf', mimeType: 'application/pdf', encoding: 'base64', content: 'JVBE' };
    await page.evaluate((m) => {
      NativeDownloads.postMessage(JSON.stringify(m));
      tessoranNativeDownload(m.fileName, m.mimeType, m.content, m.encoding);
    }, message);
    const [fromText, fromBridge] = await postedMessages(page);
    assert.deepEqual(fromText, message);
    assert.deepEqual(fromBridge, fromText);
    await page.close();
  });

  test('passes other values on unchanged: text that is not JSON, objects, numbers', LIMIT, async () => {
    const { page } = await open('blank.html');
    const kinds = await page.evaluate(() => {
      NativeDownloads.postMessage('download');
      NativeDownloads.postMessage('{"type": "download"');
      NativeDownloads.postMessage({ type: 'download', fileName: 'x' });
      NativeDownloads.postMessage('[1,2]');
      NativeDownloads.postMessage(5);
      return window.__posted.map((value) => typeof value);
    });
    assert.deepEqual(kinds, ['string', 'string', 'object', 'object', 'number']);
    assert.deepEqual(await postedMessages(page), [
      'download',
      '{"type": "download"',
      { type: 'download', fileName: 'x' },
      [1, 2],
      5
    ]);
    await page.close();
  });
});
