// What pages ask the user for (notifications, location, camera, microphone): asked in a bar, one
// request at a time, as browsers ask; answered for good per origin and kind in the settings.
#include "permission_questions.h"
#include "shell.h"

namespace veltrin::app::internal {

Task<void> WindowsErpShellState::handlePermissionRequest(plugins::PermissionRequest request) {
    auto keepAlive = shared_from_this();
    const std::shared_ptr<plugins::WebViewController> controller = _controller;
    auto settled = settings_->whenLoaded();
    co_await settled;
    if (!mounted()) co_return;
    using Action = PermissionStep::Action;
    const PermissionStep step = decidePermission(request, TrustedOrigins::application(), settings_->current());
    if (step.action != Action::ask) {
        detach(quietly(controller->answerPermission(request.requestId, step.action == Action::allow)));
        co_return;
    }
    // Questions wait their turn: each request ends in an answer, none is dropped.
    if (permissionQuestions_.empty()) recordNoticeForTests(permissionQuestion(request.origin, request.kinds));
    setState([&] { permissionQuestions_.push_back(std::move(request)); });
}

void WindowsErpShellState::answerPermissionQuestion(PermissionAnswer answer) {
    if (permissionQuestions_.empty()) return;
    plugins::PermissionRequest asked = std::move(permissionQuestions_.front());
    setState([&] { permissionQuestions_.pop_front(); });
    if (answer == PermissionAnswer::notNow) {
        detach(quietly(_controller->answerPermission(asked.requestId, false)));
    } else {
        const bool allow = answer == PermissionAnswer::allow;
        settings_->answerPermission(asked.origin, asked.kinds, allow);
        detach(quietly(_controller->setPermissionStates(permissionStates(settings_->current()))));
        detach(quietly(_controller->answerPermission(asked.requestId, allow)));
    }
    // The answer may have settled the requests waiting behind it; the others are asked in turn.
    std::deque<plugins::PermissionRequest> waiting;
    waiting.swap(permissionQuestions_);
    for (auto& request : waiting) detach(handlePermissionRequest(std::move(request)));
    if (!waiting.empty()) setState([] {});
}

void WindowsErpShellState::dropPermissionQuestions() {
    // The page that asked is gone; its requests went with it.
    if (permissionQuestions_.empty()) return;
    for (const auto& request : permissionQuestions_)
        detach(quietly(_controller->answerPermission(request.requestId, false)));
    setState([&] { permissionQuestions_.clear(); });
}

std::optional<std::string> WindowsErpShellState::permissionQuestionShown() const {
    if (permissionQuestions_.empty()) return std::nullopt;
    return permissionQuestion(permissionQuestions_.front().origin, permissionQuestions_.front().kinds);
}

}  // namespace veltrin::app::internal
