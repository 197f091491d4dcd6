#include "shell.h"

#include <cstdio>
#include <cstdlib>

#include "download_decision.h"
#include "download_file_names.h"
#include "download_receiver.h"
#include "engine/material/material.h"
#include "engine/widgets/element_owner.h"
#include "error_view.h"
#include "external_links.h"
#include "find_bar.h"
#include "home_address.h"
#include "managed_settings.h"
#include "new_window_offer.h"
#include "page_bar.h"
#include "page_start.h"
#include "program_link_prompt.h"
#include "toolbar.h"
#include "trusted_origins.h"
#include "uri.h"
#include "url_launcher/url_launcher_client.h"

namespace veltrin::app {

WindowsErpShell::WindowsErpShell(std::shared_ptr<internal::PageStart> start) : pageStart(std::move(start)) {}

std::unique_ptr<State> WindowsErpShell::createState() const {
    return std::make_unique<internal::WindowsErpShellState>();
}

namespace internal {

namespace {
constexpr Color kProgressIndicator{0xFF00A89D};
constexpr Color kProgressTrack{0xFFE6EEF9};
constexpr double kProgressHeight = 4;
constexpr std::size_t kMaxNoticeBytes = 1000;
constexpr const char* kDownloadFailedPrefix = "Download failed: ";

#ifdef VELTRIN_TEST_HOOKS
// End-to-end tests wait less for a page that does not answer
// (VELTRIN_TEST_UNRESPONSIVE_PATIENCE_MS).
Milliseconds unresponsivePatience() {
    const char* value = std::getenv("VELTRIN_TEST_UNRESPONSIVE_PATIENCE_MS");
    const long told = value ? std::strtol(value, nullptr, 10) : 0;
    return told > 0 ? Milliseconds(told) : UnresponsivePage::kPatience;
}
#else
Milliseconds unresponsivePatience() { return UnresponsivePage::kPatience; }
#endif

}  // namespace

#ifdef VELTRIN_TEST_HOOKS
// End-to-end tests read the notices' texts from this file, as a user reads them off the screen.
void recordNoticeForTests(const std::string& text) {
    if (const char* path = std::getenv("VELTRIN_TEST_NOTICE_LOG")) {
        if (std::FILE* file = std::fopen(path, "a")) {
            std::fprintf(file, "%s\n", text.c_str());
            std::fclose(file);
        }
    }
}
#else
void recordNoticeForTests(const std::string&) {}
#endif

WindowsErpShellState::WindowsErpShellState()
    : _controller(std::make_shared<plugins::WebViewController>()),
      downloads_(std::make_shared<DownloadCoordinator>([this](const std::string& notice) {
          if (mounted()) showNotice(notice);
      })),
      page_(
          unresponsivePatience(),
          [this] {
              if (mounted()) setState([] {});
          },
          [this] {
              if (mounted()) recordNoticeForTests(UnresponsivePage::kQuestion);
          }),
      find_([this] {
          if (mounted()) setState([] {});
      }) {
    findText_->addListener([this] {
        if (find_.isOpen()) find_.search(findText_->text());
    });
}

void WindowsErpShellState::initState() {
    if (ElementOwner* owner = context().owner())
        owner->setKeyListener([this](const KeyEvent& key) {
            if (key.name == "Escape" && !key.control && !key.alt && dismissQuestion()) return true;
            auto action = shortcutFor(key.name, key.control, key.alt);
            if (action) runShortcut(*action, key.shift);
            return action.has_value();
        });
    // The page begun as the application started, when there is one: its web view and settings
    // are the screen's from now on.
    if (auto begun = widget().pageStart ? widget().pageStart->take() : std::nullopt) {
        _controller = std::move(begun->controller);
        settings_ = std::move(begun->settings);
        begun_ = std::move(begun->started);
    } else {
        settings_->startLoading();
    }
    downloads_->setOnChange([this] {
        if (mounted()) setState([] {});
    });
    watchCloseRequests();
    detach(removeStaleDownloads());
    detach(_initialize());
}

bool WindowsErpShellState::questionShown() const {
    return page_.asking() || linkQuestion_ || newWindowOffer_ || !permissionQuestions_.empty() || closeQuestion_;
}

bool WindowsErpShellState::dismissQuestion() {
    // In the order the questions show, the one about a page that does not answer first (Esc
    // waits), then the one about a program.
    if (page_.asking()) {
        waitForPage();
        return true;
    }
    if (linkQuestion_) {
        answerLinkQuestion(LinkAnswer::cancel);
        return true;
    }
    if (newWindowOffer_) {
        answerNewWindow(NewWindowAnswer::dismiss);
        return true;
    }
    if (!permissionQuestions_.empty()) {
        answerPermissionQuestion(PermissionAnswer::notNow);
        return true;
    }
    if (closeQuestion_) {
        answerCloseQuestion(false);
        return true;
    }
    return false;
}

void WindowsErpShellState::holdEscapeFromPage(bool asking) {
    // While the window asks something, Esc answers it wherever the focus is, the page included
    // (where the user usually just clicked); the page has its Esc back afterwards.
    if (asking == escapeHeld_ || !_controller->isInitialized()) return;
    escapeHeld_ = asking;
    std::vector<plugins::KeyChord> chords = shortcutChords();
    if (asking) chords.push_back(plugins::KeyChord{"Escape", false, false});
    detach(quietly(_controller->setShortcutKeys(chords)));
}

void WindowsErpShellState::listenToWebView(const std::shared_ptr<plugins::WebViewController>& controller) {
    // Before the page starts: what it tells from its first moment reaches the screen (a web view
    // begun before the screen holds it until then).
    _messageSubscription = controller->webMessage().listen(
        [this](plugins::WebMessage message) {
            detach(_handleWindowsDownload(std::move(message.data), std::move(message.origin), std::move(message.url)));
        },
        [this](std::exception_ptr error) {
            // A message the web view could not decode shows nothing. One refused unread says
            // so: from a page not of ours as a refusal, too large from one of ours as a failure.
            try {
                std::rethrow_exception(error);
            } catch (const ChannelError& refused) {
                namespace events = plugins::web_view_events;
                if ((refused.code() != events::kMessageTooLarge && refused.code() != events::kUntrustedSender) ||
                    !mounted())
                    return;
                const std::string origin = refused.what();
                showNotice(refused.code() == events::kMessageTooLarge && TrustedOrigins::application().contains(origin)
                               ? std::string("Download failed: the page sent more at once than can be taken.")
                               : refusedNotice(origin));
            } catch (...) {}
        });
    webViewSubscriptions_.push_back(controller->downloadEvents().listen(
        [this](const plugins::DownloadEvent& event) { detach(handleWebViewDownload(event)); }));
    webViewSubscriptions_.push_back(controller->externalLinks().listen(
        [this](plugins::ExternalLink link) { detach(handleExternalLink(std::move(link))); }));
    // A web view that stopped for good shows the error view; Retry starts a new one.
    webViewSubscriptions_.push_back(controller->stopped().listen([this](std::string text) {
        if (!mounted() || _errorText) return;
        setState([&] {
            _errorText = std::move(text);
            _isReady = false;
            _isLoading = false;
        });
    }));
    webViewSubscriptions_.push_back(controller->loadingState().listen([this](plugins::LoadingState state) {
        if (!mounted()) return;
        pageLoadingState(state);
    }));
    page_.follow(controller);
    find_.follow(controller);
    listenToPage(*controller);
}

Task<void> WindowsErpShellState::_initialize() {
    auto keepAlive = shared_from_this();
    if (_running || !mounted()) co_return;
    _running = true;
    if (_errorText) {
        // A retry. The failed web view may be half made; start over with a new one, and let go
        // of what the failed run subscribed, so nothing is subscribed twice.
        setState([&] {
            _errorText.reset();
            _isLoading = true;
            _isReady = false;
        });
        _messageSubscription.cancel();
        webViewSubscriptions_.clear();
        forgetPage();
        downloads_->discardPageDownloads();
        detach(_controller->dispose());
        _controller = std::make_shared<plugins::WebViewController>();
        escapeHeld_ = false;
    }
    const std::shared_ptr<plugins::WebViewController> controller = _controller;
    downloads_->setWebView(controller);
    // An unusable policy loads nothing, and falls back to nothing: the window says what is wrong.
    if (std::optional<std::string> unusable = policyError()) {
        _running = false;
        if (mounted())
            setState([&] {
                _errorText = std::move(*unusable);
                _isLoading = false;
            });
        co_return;
    }
    listenToWebView(controller);
    std::exception_ptr failure;
    try {
        // A page begun before the screen is already on its way; a Retry starts over.
        Task<void> starting = begun_.valid() ? std::move(begun_) : startWebView(controller, settings_);
        co_await starting;
    } catch (...) {
        failure = std::current_exception();
    }
    _running = false;
    if (!mounted()) co_return;
    if (failure) {
        std::string text = describeError(failure);
        setState([&] {
            _errorText = text;
            _isLoading = false;
        });
    } else {
        setState([&] { _isReady = true; });
    }
}

Task<void> WindowsErpShellState::_openExternal() {
    parseUri(homeAddress());  // an address that is not one fails here, before the launcher
    auto launching = plugins::launchUrl(homeAddress(), plugins::LaunchMode::externalApplication);
    co_await launching;
}

Task<void> WindowsErpShellState::handleExternalLink(plugins::ExternalLink link) {
    auto keepAlive = shared_from_this();
    auto settled = settings_->whenLoaded();
    co_await settled;
    if (!mounted()) co_return;
    ExternalLinkStep step =
        decideExternalLink(link, TrustedOrigins::application(), settings_->current(), programLinkSchemes());
    switch (step.action) {
        case ExternalLinkStep::Action::notify:
            showNotice(step.notice);
            co_return;
        case ExternalLinkStep::Action::ask:
            // One question at a time: a second link while the user decides is not asked about.
            if (linkQuestion_) co_return;
            setState([&] { linkQuestion_ = LinkQuestion{std::move(link.url), step.scheme, step.origin}; });
            co_return;
        case ExternalLinkStep::Action::handOver:
            break;
    }
    auto opening = openProgramLink(std::move(link.url));
    co_await opening;
}

Task<void> WindowsErpShellState::openProgramLink(std::string url) {
    auto keepAlive = shared_from_this();
    auto opening = handOverLink(std::move(url));
    std::optional<std::string> notice = co_await opening;
    if (notice && mounted()) showNotice(*notice);
}

void WindowsErpShellState::answerLinkQuestion(LinkAnswer answer) {
    if (!linkQuestion_) return;
    LinkQuestion question = std::move(*linkQuestion_);
    setState([&] { linkQuestion_.reset(); });
    if (answer == LinkAnswer::cancel) return;
    if (answer == LinkAnswer::always) settings_->allowProgramLinks(question.origin, question.scheme);
    detach(openProgramLink(std::move(question.url)));
}

void WindowsErpShellState::showNotice(const std::string& text) {
    // Notices carry what pages wrote (names, reasons, paths made from them): nothing invisible
    // or reordering reaches the screen, and nothing without end.
    std::string shown = noticeSafeText(text, kMaxNoticeBytes);
    recordNoticeForTests(shown);
    auto* scaffold = findStateBelow<material::ScaffoldState>();
    if (!scaffold) return;
    // Failures that come while others wait are counted, not queued one by one.
    if (shown.starts_with(kDownloadFailedPrefix)) {
        scaffold->showMergedNotice(std::move(shown), kDownloadFailedPrefix,
                                   [](std::size_t count) { return std::to_string(count) + " downloads failed"; });
        return;
    }
    // The same words again (a refused page that keeps sending) take the place of the ones that
    // show or wait, rather than queueing behind them.
    std::string kind = shown;
    scaffold->showNotice(std::move(shown), std::move(kind));
}

WidgetRef WindowsErpShellState::build(BuildContext&) {
    WidgetRef content;
    if (_errorText) {
        content = make<ErrorView>(*_errorText, [this] { detach(_initialize()); });
    } else if (page_.failure()) {
        content = make<ErrorView>(page_.failure()->text, [this] { refresh(); });
    } else if (_isReady) {
        content = _controller->view();
    } else {
        content = make<Center>(make<material::CircularProgressIndicator>());
    }
    std::vector<WidgetRef> rows{make<DesktopToolbar>([this] { detach(_controller->goBack()); }, [this] { refresh(); },
                                                     [this] { detach(_openExternal()); })};
    if (_isLoading)
        rows.push_back(material::linearProgressIndicator(kProgressHeight, kProgressIndicator, kProgressTrack));
    if (find_.isOpen())
        rows.push_back(make<FindBar>(
            findText_, findFocus_, find_.status(), [this](bool forward) { find_.next(forward); },
            [this] { closeFind(); }));
    if (page_.asking())
        rows.push_back(make<PageBar>(
            UnresponsivePage::kQuestion,
            std::vector<PageBar::Action>{{"Wait", [this] { waitForPage(); }}, {"Reload", [this] { refresh(); }}}));
    if (linkQuestion_)
        rows.push_back(make<ProgramLinkPrompt>(
            linkQuestion_->scheme, linkQuestion_->origin, [this] { answerLinkQuestion(LinkAnswer::open); },
            [this] { answerLinkQuestion(LinkAnswer::cancel); }, [this] { answerLinkQuestion(LinkAnswer::always); }));
    if (newWindowOffer_)
        rows.push_back(make<PageBar>(
            kNewWindowNotice, std::vector<PageBar::Action>{
                                  {"Open here", [this] { answerNewWindow(NewWindowAnswer::openHere); }},
                                  {"Open in browser", [this] { answerNewWindow(NewWindowAnswer::openInBrowser); }}}));
    if (std::optional<std::string> question = permissionQuestionShown())
        rows.push_back(make<PageBar>(
            std::move(*question),
            std::vector<PageBar::Action>{{"Allow", [this] { answerPermissionQuestion(PermissionAnswer::allow); }},
                                         {"Block", [this] { answerPermissionQuestion(PermissionAnswer::block); }}}));
    if (closeQuestion_)
        rows.push_back(
            make<PageBar>(kCloseWhileDownloading,
                          std::vector<PageBar::Action>{{"Close", [this] { answerCloseQuestion(true); }},
                                                       {"Keep open", [this] { answerCloseQuestion(false); }}}));
    holdEscapeFromPage(questionShown());
    // Below the questions, which wait for an answer: what is under way only reports.
    if (std::vector<DownloadUnderWay> downloads = shownDownloads(); !downloads.empty())
        rows.push_back(make<DownloadProgressBar>(std::move(downloads)));
    rows.push_back(make<Expanded>(content));
    return make<material::Scaffold>(column(std::move(rows), MainAxisSize::max, CrossAxisAlignment::stretch));
}

void WindowsErpShellState::dispose() {
    if (ElementOwner* owner = context().owner()) owner->setKeyListener({});
    forgetPage();
    downloads_->close();
    // The screen's listeners end here, before the web view goes, not when the state is freed.
    _messageSubscription.cancel();
    webViewSubscriptions_.clear();
    closeSubscription_.cancel();
    detach(_controller->dispose());
}

}  // namespace internal
}  // namespace veltrin::app
