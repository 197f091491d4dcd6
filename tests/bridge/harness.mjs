import { after, before } from 'node:test';
// Shared set-up for the bridge tests: a loopback site, Debian's headless Chromium with a fresh
// profile, and pages that carry a stand-in for the host channel and the page bridge script.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const bridgeScript = fs.readFileSync(path.join(here, '..', '..', 'app', 'download_bridge.js'), 'utf8');

export const BANNER = '[TESSORAN NATIVE DOWNLOAD BRIDGE] VELTRIN-DELIVERY-WRAPPER-2026.07.30-V2';
export const FAILED = '[TESSORAN NATIVE DOWNLOAD] Failed';

// The WebView2 host channel is not available here: this records what the page posts to it.
export const hostStandIn = `
  window.__posted = [];
  window.chrome = window.chrome || {};
  window.chrome.webview = { postMessage: function (value) { window.__posted.push(value); } };
`;

const fixturesDir = path.join(here, 'fixtures');

export async function startSite() {
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://127.0.0.1').pathname.slice(1) || 'index.html';
    if (name === 'favicon.ico') {
      // Answered so that the browser logs no failed request into the console under test.
      response.writeHead(204).end();
      return;
    }
    const file = path.join(fixturesDir, path.basename(name));
    if (!fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const type = file.endsWith('.html') ? 'text/html; charset=utf-8' : 'text/plain; charset=utf-8';
    response.writeHead(200, { 'Content-Type': type }).end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    url: (name) => `http://127.0.0.1:${port}/${name}`,
    close: () => new Promise((resolve) => server.close(resolve))
  };
}

export async function startBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'veltrin-bridge-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    acceptDownloads: true,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'
    ]
  });
  return {
    context,
    close: async () => {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    }
  };
}

// A page with the given document-start scripts (by default: the host stand-in, then the
// bridge, as the real host registers it) and a record of its console lines and downloads.
export async function openPage(browser, site, fixture, scripts = [hostStandIn, bridgeScript]) {
  const page = await browser.context.newPage();
  const consoleLines = [];
  const downloads = [];
  page.on('console', async (message) => {
    const line = { type: message.type(), args: [] };
    consoleLines.push(line);
    for (const arg of message.args()) {
      line.args.push(await arg.evaluate((value) =>
        value instanceof Error ? { error: value.name, message: value.message } : value));
    }
  });
  page.on('download', (download) => downloads.push(download.suggestedFilename()));
  for (const script of scripts) await page.addInitScript(script);
  await page.goto(site.url(fixture));
  return { page, consoleLines, downloads };
}

export async function postedMessages(page) {
  return page.evaluate(() => window.__posted);
}

export async function waitForPosts(page, count) {
  await page.waitForFunction((n) => window.__posted.length >= n, count);
  return postedMessages(page);
}

export function base64Of(text) {
  return Buffer.from(text, 'utf8').toString('base64');
}

// Registers the suite's hooks: one site and one browser for the whole file, closed at the end.
// Returns the page opener bound to them.
export function usePages() {
  let site;
  let browser;
  before(async () => {
    site = await startSite();
    browser = await startBrowser();
  });
  after(async () => {
    await browser?.close();
    await site?.close();
  });
  return (fixture, scripts) => openPage(browser, site, fixture, scripts);
}
