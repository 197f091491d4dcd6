'use strict';

const orders = [
  ['SO-10421', 'Harbour Foods', 'North 3', '07:30–09:00', 12, 'Loaded'],
  ['SO-10422', 'Kestrel Pharmacy', 'North 3', '08:00–10:00', 4, 'Loaded'],
  ['SO-10423', 'Brightwater School', 'South 2', '09:00–11:00', 9, 'On route'],
  ['SO-10424', 'Okafor & Sons', 'Harbour', '10:00–12:00', 31, 'Late'],
  ['SO-10425', 'Lindqvist Hardware', 'East 1', '10:30–12:30', 27, 'Awaiting dock'],
  ['SO-10426', 'Maple Street Bakery', 'East 1', '11:00–12:00', 3, 'On route'],
  ['SO-10427', 'Northgate Clinic', 'North 3', '12:00–14:00', 6, 'Loaded'],
  ['SO-10428', 'Parkside Hotel', 'South 2', '13:00–15:00', 18, 'Late'],
];

function statusClass(status) {
  if (status === 'Late') return 'status late';
  if (status === 'Awaiting dock') return 'status wait';
  return 'status';
}

function renderOrders() {
  const body = document.querySelector('#orders tbody');
  for (const [id, customer, route, window_, parcels, status] of orders) {
    const row = document.createElement('tr');
    row.innerHTML = `<td>${id}</td><td>${customer}</td><td>${route}</td><td>${window_}</td>` +
      `<td class="num">${parcels}</td><td><span class="${statusClass(status)}">${status}</span></td>`;
    body.appendChild(row);
  }
  document.getElementById('count-orders').textContent = orders.length;
  document.getElementById('count-parcels').textContent = orders.reduce((n, o) => n + o[4], 0);
  document.getElementById('count-late').textContent = orders.filter(o => o[5] === 'Late').length;
}

function ordersCsv() {
  const lines = [['order', 'customer', 'route', 'window', 'parcels', 'status'].join(',')];
  for (const o of orders) lines.push(o.map(v => `"${String(v).replace(/"/g, '""')}"`).join(','));
  return lines.join('\n') + '\n';
}

// A one-page PDF built in the page, offsets and all, so the data: link carries a real document.
function deliveryNotePdf() {
  const text = 'BT /F1 18 Tf 60 760 Td (Delivery note SO-10421 - Harbour Foods - 12 parcels) Tj ET';
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>',
    `<< /Length ${text.length} >>\nstream\n${text}\nendstream`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
  ];
  let pdf = '%PDF-1.4\n';
  const offsets = [];
  objects.forEach((body, i) => {
    offsets.push(pdf.length);
    pdf += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = pdf.length;
  pdf += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) pdf += `${String(offset).padStart(10, '0')} 00000 n \n`;
  pdf += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return pdf;
}

function say(text) {
  document.getElementById('log').textContent = text;
}

renderOrders();

document.getElementById('export-csv').href = URL.createObjectURL(new Blob([ordersCsv()], { type: 'text/csv' }));
document.getElementById('delivery-note').href = 'data:application/pdf;base64,' + btoa(deliveryNotePdf());

document.getElementById('save-summary').addEventListener('click', () => {
  const late = orders.filter(o => o[5] === 'Late').map(o => o[0]).join(', ');
  const summary = `Deliveries ${new Date().toISOString().slice(0, 10)}\n` +
    `Orders: ${orders.length}\nLate: ${late}\n`;
  if (typeof window.tessoranNativeDownload === 'function') {
    window.tessoranNativeDownload('day-summary.txt', 'text/plain', summary, 'utf8');
    say('Summary handed to the desktop application.');
  } else {
    say('Saving needs the desktop application.');
  }
});

document.getElementById('carrier-portal').addEventListener('click', () => {
  const opened = window.open('/carrier-portal.html', 'carrier');
  say(opened ? 'The carrier portal opened in a new window.' : 'Pop-up windows are blocked here.');
});
