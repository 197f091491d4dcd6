// What the desktop tests look at in the home page: its width in CSS pixels (which the zoom
// changes) and devicePixelRatio, what an earlier run stored, and window.print() on F9.
(function () {
  function report(what) {
    fetch('/beacon?' + what + '&width=' + window.innerWidth + '&dpr=' + window.devicePixelRatio);
  }
  window.addEventListener('load', function () {
    report('zoom=load');
    var stored = localStorage.getItem('veltrin-e2e') || 'none';
    var cookie = document.cookie.indexOf('veltrin_e2e=kept') >= 0 ? 'kept' : 'none';
    fetch('/beacon?stored=' + stored + '&cookie=' + cookie);
    localStorage.setItem('veltrin-e2e', 'kept');
    document.cookie = 'veltrin_e2e=kept; max-age=86400; path=/';
  });
  window.addEventListener('resize', function () { report('zoom=resize'); });
  document.addEventListener('keydown', function (event) {
    if (event.key === 'F9') window.print();
  });
})();
