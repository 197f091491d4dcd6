// Which of a page's permission requests are asked about, answered from the settings, or refused
// unasked, and the question's words.
#include <gtest/gtest.h>

#include "permission_questions.h"

using namespace veltrin;
using namespace veltrin::app::internal;
using webview::PermissionKind;

namespace {

// Checks how a page's permission request is decided, how the question is worded, and what the page
// side is told about answers already given. decidePermission weighs a request against the trusted
// origins and the answers kept in Settings, and yields allow, refuse or ask. permissionStates
// turns the same kept answers into a list for the web view. webview::PermissionStates is the
// receiving end: it is filled from JSON and then looked up by origin and kind.
TEST(PermissionDecision, OnlyTheApplicationsOriginsAreAskedAndAnswersHold) {
    const TrustedOrigins trusted("https://erp.example.com/start", "https://reports.example.com");
    Settings settings;
    // Microphone is left out on purpose: a kind without an answer is what leads to a question.
    settings.permissionAnswers["https://erp.example.com"] = {
        {PermissionKind::notifications, true}, {PermissionKind::geolocation, false}, {PermissionKind::camera, true}};
    using Action = PermissionStep::Action;
    // A refusal outweighs the rest: geolocation with camera is refused though camera was allowed.
    // Camera with microphone is asked about, because one allowed kind does not cover a kind with
    // no answer.
    const struct {
        const char* origin;
        std::vector<PermissionKind> kinds;
        Action action;
    } cases[] = {
        {"https://erp.example.com", {PermissionKind::notifications}, Action::allow},
        {"https://erp.example.com", {PermissionKind::geolocation}, Action::refuse},
        {"https://erp.example.com", {PermissionKind::microphone}, Action::ask},
        // Both must have been allowed for the pair to pass unasked; one blocked blocks the pair.
        {"https://erp.example.com", {PermissionKind::camera, PermissionKind::microphone}, Action::ask},
        {"https://erp.example.com", {PermissionKind::geolocation, PermissionKind::camera}, Action::refuse},
        {"https://reports.example.com", {PermissionKind::notifications}, Action::ask},
        // Another origin, even one the user answered for on another port or scheme, is never asked.
        {"https://erp.example.com:8443", {PermissionKind::notifications}, Action::refuse},
        {"http://erp.example.com", {PermissionKind::notifications}, Action::refuse},
        {"https://ads.example.net", {PermissionKind::camera}, Action::refuse},
        {"", {PermissionKind::notifications}, Action::refuse},
        // A request of nothing this version knows is refused.
        {"https://erp.example.com", {}, Action::refuse},
    };
    for (const auto& c : cases) {
        plugins::PermissionRequest request{7, c.origin, c.kinds};
        EXPECT_EQ(decidePermission(request, trusted, settings).action, c.action)
            << c.origin << " asking for " << c.kinds.size() << " kinds";
    }
}

TEST(PermissionDecision, TheQuestionNamesTheOriginAndWhatItWants) {
    const std::string origin = "https://erp.example.com";
    EXPECT_EQ(permissionQuestion(origin, {PermissionKind::notifications}),
              "Allow https://erp.example.com to show notifications?");
    EXPECT_EQ(permissionQuestion(origin, {PermissionKind::geolocation}),
              "Allow https://erp.example.com to know your location?");
    EXPECT_EQ(permissionQuestion(origin, {PermissionKind::camera}),
              "Allow https://erp.example.com to use your camera?");
    // The request lists the microphone first but the sentence names the camera first, so the
    // wording does not follow the order of the request.
    EXPECT_EQ(permissionQuestion(origin, {PermissionKind::microphone, PermissionKind::camera}),
              "Allow https://erp.example.com to use your camera and microphone?");
}

TEST(PermissionDecision, TheWebViewIsToldEveryAnswerGivenForGood) {
    Settings settings;
    settings.permissionAnswers["https://erp.example.com"] = {{PermissionKind::notifications, true},
                                                             {PermissionKind::geolocation, false}};
    // The checks below read the states by position, so they hold the order as well as the content:
    // notifications, then geolocation.
    const auto states = permissionStates(settings);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].kind, PermissionKind::notifications);
    EXPECT_TRUE(states[0].granted);
    EXPECT_EQ(states[1].kind, PermissionKind::geolocation);
    EXPECT_FALSE(states[1].granted);
}

}  // namespace

namespace {

TEST(PermissionStates, PagesAreToldWhatWasAnsweredAndOtherOriginsDenied) {
    webview::PermissionStates states;
    using State = webview::PermissionStates::State;
    // Only the first two entries are usable. The others have an unknown state, an unknown kind, no
    // origin, or are no object at all; set() has to pass over each of them without losing the good
    // ones.
    states.set(Json::parse(R"([
        {"origin": "https://erp.example.com", "kind": "notifications", "state": "granted"},
        {"origin": "https://erp.example.com", "kind": "geolocation", "state": "denied"},
        {"origin": "https://erp.example.com", "kind": "camera", "state": "maybe"},
        {"origin": "https://erp.example.com", "kind": "teleport", "state": "granted"},
        {"kind": "microphone", "state": "granted"},
        "junk"
    ])"));
    const std::string erp = "https://erp.example.com";
    EXPECT_EQ(states.stateOf(erp, PermissionKind::notifications, true), State::granted);
    EXPECT_EQ(states.stateOf(erp, PermissionKind::geolocation, true), State::denied);
    // The entry with the state "maybe" counts as no answer, so the page is told it may still ask.
    EXPECT_EQ(states.stateOf(erp, PermissionKind::camera, true), State::prompt);
    // The granted microphone entry named no origin, and it must not be applied to this one.
    EXPECT_EQ(states.stateOf(erp, PermissionKind::microphone, true), State::prompt);
    // An origin the application does not trust is denied whatever was answered for it.
    EXPECT_EQ(states.stateOf(erp, PermissionKind::notifications, false), State::denied);
    // Without trust the state is denied even where nothing was ever answered, not prompt as for a
    // trusted origin.
    EXPECT_EQ(states.stateOf("https://ads.example.net", PermissionKind::notifications, false), State::denied);
    EXPECT_EQ(states.originsAnswered(PermissionKind::notifications, true),
              std::vector<std::string>{"https://erp.example.com"});
    // The one answer for notifications was a grant, so its origin is listed under true and missing
    // under false.
    EXPECT_TRUE(states.originsAnswered(PermissionKind::notifications, false).empty());
}

}  // namespace
