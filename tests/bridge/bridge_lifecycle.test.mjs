import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { BANNER, bridgeScript, hostStandIn, postedMessages, waitForPosts, usePages } from './harness.mjs';

// A test that waits for something that never comes fails instead of hanging.
const LIMIT = { timeout: 30_000 };

const open = usePages();

// Console lines reach the test asynchronously but in order: once a line logged last has
// arrived, every earlier one has too.
async function settleConsole(page, consoleLines) {
  const marker = `settled ${Math.random()}`;
  await page.evaluate((text) => console.log(text), marker);
  while (!consoleLines.some((line) => line.args[0] === marker)) {
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  return consoleLines.filter((line) => line.args[0] !== marker);
}

// Counts capture-phase click listeners added to the document, whoever adds them.
const listenerCounter = `
  window.__documentCaptureClicks = 0;
  const addEventListener = EventTarget.prototype.addEventListener;
  EventTarget.prototype.addEventListener = function (type, listener, options) {
    if (this === document && type === 'click' && (options === true || (options && options.capture))) {
      window.__documentCaptureClicks += 1;
    }
    return addEventListener.call(this, type, listener, options);
  };
`;

describe('the bridge in a document', () => {
  test('logs its banner once, as information, and nothing else', LIMIT, async () => {
    const { page, consoleLines } = await open('blank.html');
    const lines = await settleConsole(page, consoleLines);
    assert.deepEqual(lines, [{ type: 'info', args: [BANNER] }]);
    await page.close();
  });

  test('run twice: one listener, one banner, a renewed entry point that still works', LIMIT, async () => {
    const rememberFirstShim = 'window.__firstShim = window.NativeDownloads;';
    const { page, consoleLines } = await open('links.html',
      [hostStandIn, listenerCounter, bridgeScript, rememberFirstShim, bridgeScript]);

    const state = await page.evaluate(() => ({
      listeners: window.__documentCaptureClicks,
      renewed: window.NativeDownloads !== window.__firstShim,
      sameShape: String(window.NativeDownloads.postMessage) === String(window.__firstShim.postMessage),
      flag: window.__TESSORAN_NATIVE_DOWNLOAD_BRIDGE__
    }));
    assert.deepEqual(state, { listeners: 1, renewed: true, sameShape: true, flag: true });
    const lines = await settleConsole(page, consoleLines);
    assert.deepEqual(lines.filter((line) => line.args[0] === BANNER).length, 1);

    await page.click('#blob-link');
    const [message] = await waitForPosts(page, 1);
    assert.equal(message.fileName, 'report.csv');
    await page.close();
  });

  test('with the entry point gone, a blob link click is swallowed silently', LIMIT, async () => {
    const { page, consoleLines, downloads } = await open('links.html');
    await page.evaluate(() => {
      delete window.NativeDownloads;
      // Still missing for the bridge; the count shows when its forward has come to post.
      window.__entryPointLookups = 0;
      Object.defineProperty(window, 'NativeDownloads', {
        configurable: true,
        get() {
          window.__entryPointLookups += 1;
          return undefined;
        }
      });
    });
    await page.click('#blob-link');
    await page.waitForFunction(() => window.__entryPointLookups >= 1);

    const lines = await settleConsole(page, consoleLines);
    assert.deepEqual(lines.filter((line) => line.type === 'error'), []);
    assert.deepEqual(await page.evaluate(() => window.pageClicks), []);
    assert.deepEqual(await postedMessages(page), []);
    assert.deepEqual(downloads, []);
    assert.equal(await page.evaluate(() => tessoranNativeDownload('a.txt')), false);
    await page.close();
  });
});
