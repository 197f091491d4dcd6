import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { base64Of, bridgeScript, hostStandIn, postedMessages, waitForPosts, usePages } from './harness.mjs';

// A test that waits for something that never comes fails instead of hanging.
const LIMIT = { timeout: 30_000 };

const open = usePages();

describe('links with a download attribute and a blob: or data: address', () => {
  const cases = [
    {
      name: 'a click on an element inside a blob: link',
      selector: '#icon',
      expected: { fileName: 'report.csv', mimeType: 'text/csv', content: base64Of('a,b\n1,2\n') }
    },
    {
      name: 'an empty download attribute and an empty blob',
      selector: '#empty-blob-link',
      expected: { fileName: 'download', mimeType: 'application/octet-stream', content: '' }
    },
    {
      name: 'a data: link given as percent-encoded text',
      selector: '#data-text-link',
      expected: { fileName: 'hello.txt', mimeType: 'text/plain;charset=utf-8', content: base64Of('h\u00e9llo world') }
    },
    {
      name: 'a data: link given as Base64',
      selector: '#data-base64-link',
      expected: {
        fileName: 'bytes.bin',
        mimeType: 'application/octet-stream',
        content: Buffer.from([0, 1, 2, 0xfd, 0xfe, 0xff]).toString('base64')
      }
    }
  ];

  // The bytes are read once and encoded by the script engine where it can; without its encoder
  // the bridge goes through a blob and a file reader. Both give the same message.
  const ways = [
    {
      way: 'encoded by the script engine',
      before: `(() => {
        const encode = Uint8Array.prototype.toBase64;
        Uint8Array.prototype.toBase64 = function () {
          window.__engineEncodings = (window.__engineEncodings || 0) + 1;
          return encode.call(this);
        };
      })();`,
      engineEncodings: 1
    },
    { way: 'read through a file reader', before: 'delete Uint8Array.prototype.toBase64;', engineEncodings: undefined }
  ];

  for (const { way, before, engineEncodings } of ways) {
    for (const { name, selector, expected } of cases) {
      test(`${name}, ${way}`, LIMIT, async () => {
        const { page, downloads } = await open('links.html', [hostStandIn, before, bridgeScript]);
        await page.click(selector);
        const [message] = await waitForPosts(page, 1);

        assert.deepEqual(message, { type: 'download', ...expected, encoding: 'base64' });
        assert.deepEqual(Object.keys(message), ['type', 'fileName', 'mimeType', 'encoding', 'content']);
        assert.equal(await page.evaluate(() => window.__engineEncodings), engineEncodings);
        // Cancelled and stopped before anything else on the page saw the click.
        assert.deepEqual(await page.evaluate(() => window.pageClicks), []);
        assert.deepEqual(downloads, []);
        await page.close();
      });
    }
  }
});

describe('links the bridge leaves alone', () => {
  test('a download link to an http: address goes to the web view', LIMIT, async () => {
    const { page, downloads } = await open('links.html');
    const download = page.waitForEvent('download');
    await page.click('#http-link');
    assert.equal((await download).suggestedFilename(), 'server.txt');
    assert.deepEqual(await page.evaluate(() => window.pageClicks), [{ target: 'http-link', defaultPrevented: false }]);
    assert.deepEqual(await postedMessages(page), []);
    assert.deepEqual(downloads, ['server.txt']);
    await page.close();
  });

  test('a blob: link without a download attribute, and a click beside any link', LIMIT, async () => {
    const { page } = await open('links.html');
    await page.click('#blob-without-download');
    await page.click('#plain-text');
    assert.deepEqual(await page.evaluate(() => window.pageClicks), [
      { target: 'blob-without-download', defaultPrevented: false },
      { target: 'plain-text', defaultPrevented: false }
    ]);
    assert.deepEqual(await postedMessages(page), []);
    await page.close();
  });

  test('a link outside the document, clicked from page code', LIMIT, async () => {
    const { page } = await open('links.html');
    const download = page.waitForEvent('download');
    const notCancelled = await page.evaluate(() => {
      const link = document.createElement('a');
      link.download = 'detached.txt';
      link.href = URL.createObjectURL(new Blob(['detached']));
      return link.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
    });
    assert.equal(notCancelled, true);
    assert.equal((await download).suggestedFilename(), 'detached.txt');
    assert.deepEqual(await postedMessages(page), []);
    await page.close();
  });
});

describe('a link whose data cannot be read', () => {
  const cases = [
    { name: 'a revoked blob', fixture: 'links.html', selector: '#revoked-blob-link', fileName: 'gone.txt' },
    { name: 'a fetch the page\'s security policy blocks', fixture: 'csp.html', selector: '#data-link', fileName: 'blocked.csv' }
  ];
  for (const { name, fixture, selector, fileName } of cases) {
    test(`${name}: cancelled, logged, and reported to the host as a failure`, LIMIT, async () => {
      const { page, consoleLines, downloads } = await open(fixture);
      await page.click(selector);
      const [message] = await waitForPosts(page, 1);
      assert.deepEqual(Object.keys(message), ['type', 'fileName', 'reason']);
      assert.equal(message.type, 'downloadFailed');
      assert.equal(message.fileName, fileName);
      assert.match(message.reason, /^The page could not read the file \(.+\)\./);

      await waitFor(() => consoleLines.some((line) => line.type === 'error' && line.args.length === 2));
      const failure = consoleLines.find((line) => line.type === 'error' && line.args.length === 2);
      assert.equal(failure.args[0], '[TESSORAN NATIVE DOWNLOAD] Failed');
      assert.equal(failure.args[1].error, 'TypeError');
      assert.deepEqual(downloads, []);
      assert.equal((await postedMessages(page)).length, 1);
      await page.close();
    });
  }

  test('a blob the page made is read from the Blob itself: a policy that blocks fetches does not stop it', LIMIT,
    async () => {
      const { page, downloads } = await open('csp.html');
      await page.click('#blob-link');
      const [message] = await waitForPosts(page, 1);
      assert.deepEqual(message, {
        type: 'download', fileName: 'made here.csv', mimeType: 'text/csv', encoding: 'base64', content: base64Of('a,b\n')
      });
      assert.deepEqual(downloads, []);
      await page.close();
    });

  test('with the entry point deleted, nothing is posted, not even the failure', LIMIT, async () => {
    const { page, consoleLines } = await open('links.html');
    await page.evaluate(() => delete window.NativeDownloads);
    await page.click('#revoked-blob-link');
    await waitFor(() => consoleLines.some((line) => line.type === 'error' && line.args.length === 2));
    assert.deepEqual(await postedMessages(page), []);
    await page.close();
  });

  test('without a host channel, the channel error is logged as the failure', LIMIT, async () => {
    const { page, consoleLines } = await open('links.html');
    await page.evaluate(() => delete window.chrome.webview);
    await page.click('#blob-link');
    await waitFor(() => consoleLines.some((line) => line.type === 'error' && line.args.length === 2));
    const failure = consoleLines.find((line) => line.type === 'error' && line.args.length === 2);
    assert.equal(failure.args[0], '[TESSORAN NATIVE DOWNLOAD] Failed');
    assert.equal(failure.args[1].error, 'TypeError');
    await page.close();
  });
});

describe('links that page code moves or hides', () => {
  // As export libraries do: the address goes as soon as the click returns.
  test('a blob address revoked right after the click still saves its file', LIMIT, async () => {
    const { page, downloads } = await open('blank.html');
    await page.evaluate(() => {
      const link = document.createElement('a');
      link.download = 'quick.txt';
      link.href = URL.createObjectURL(new File(['quick'], 'ignored.txt', { type: 'text/plain' }));
      document.body.append(link);
      link.click();
      URL.revokeObjectURL(link.href);
      link.remove();
    });
    const [message] = await waitForPosts(page, 1);
    assert.deepEqual(message, {
      type: 'download', fileName: 'quick.txt', mimeType: 'text/plain', encoding: 'base64', content: base64Of('quick')
    });
    assert.deepEqual(downloads, []);
    await page.close();
  });

  test('one link reused for two exports posts each under its own name', LIMIT, async () => {
    const { page, downloads } = await open('links.html');
    await page.click('#reuse');
    const messages = await waitForPosts(page, 2);
    const byName = Object.fromEntries(messages.map((m) => [m.fileName, m]));
    assert.deepEqual(Object.keys(byName).sort(), ['first.txt', 'second.csv']);
    assert.equal(byName['first.txt'].content, base64Of('first'));
    assert.equal(byName['second.csv'].content, base64Of('second'));
    assert.equal(byName['second.csv'].mimeType, 'text/csv');
    assert.deepEqual(downloads, []);
    await page.close();
  });

  for (const host of ['#open-shadow-host', '#closed-shadow-host']) {
    test(`a link inside a shadow root is intercepted (${host})`, LIMIT, async () => {
      const { page, downloads } = await open('links.html');
      await page.click(host);
      const [message] = await waitForPosts(page, 1);
      assert.deepEqual(message, {
        type: 'download', fileName: 'shadow.txt', mimeType: 'text/plain', encoding: 'base64', content: base64Of('shadow')
      });
      assert.deepEqual(await page.evaluate(() => window.pageClicks), []);
      assert.deepEqual(downloads, []);
      await page.close();
    });
  }
});

// Console lines arrive asynchronously from the browser; wait for one without a fixed delay.
async function waitFor(condition) {
  while (!condition()) await new Promise((resolve) => setImmediate(resolve));
}
