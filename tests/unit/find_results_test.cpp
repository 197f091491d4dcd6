// Find in the page as the application's side sees it: which results an edition tells (only
// the current search's, each once unless a move waits for them), how the event reads, and
// what the controller asks of the web view channel.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/channels.h"
#include "engine/headless_loop.h"
#include "find_in_page.h"
#include "plugin_names.h"
#include "web_view/find_results.h"
#include "web_view/web_view_client.h"

using veltrin::Json;
using veltrin::webview::FindReports;
using veltrin::webview::FindResults;

namespace {

class RecordingSink : public veltrin::EventSink {
public:
    void success(Json event) override { events.push_back(std::move(event)); }
    void error(const std::string& code, const std::string&) override { events.push_back({{"error", code}}); }
    std::vector<Json> events;
};

Json told(const char* text, int matches, int active) {
    return Json{{"text", text}, {"matches", matches}, {"activeMatch", active}};
}

TEST(FindReports, TellOnlyTheCurrentSearchAndRepeatOnlyForAMove) {
    auto sink = std::make_shared<RecordingSink>();
    FindReports reports(sink);
    reports.tell(reports.current(), 2, 1, true);  // no search yet
    const unsigned first = reports.start("order");
    reports.tell(first, 3, 1, false);
    reports.tell(first, 3, 1, false);  // the engine told the same twice
    reports.tell(first, 3, 1, true);   // a move that changed nothing, awaited all the same
    reports.tell(first, 0, 2, false);  // no match can be active
    const unsigned second = reports.start("SO-");
    reports.tell(first, 3, 2, true);  // the first search's answer, come late
    reports.tell(second, 3, 1, false);
    reports.stop();
    reports.tell(second, 3, 2, true);  // a move's answer after the end
    EXPECT_FALSE(reports.active());
    EXPECT_EQ(sink->events,
              (std::vector<Json>{told("order", 3, 1), told("order", 3, 1), told("order", 0, 0), told("SO-", 3, 1)}));
}

TEST(FindResults, ReadOnlyEventsThatCanBe) {
    struct Case {
        Json event;
        bool read;
    };
    const Case cases[] = {
        {told("order", 3, 2), true},
        {told("order", 0, 0), true},
        {told("", 0, 0), true},
        {told("order", 3, 4), false},
        {told("order", -1, 0), false},
        {told("order", 2, -1), false},
        {Json{{"text", "order"}, {"matches", 3}}, false},
        {Json{{"text", 5}, {"matches", 3}, {"activeMatch", 1}}, false},
        {Json{{"text", "order"}, {"matches", "3"}, {"activeMatch", 1}}, false},
        {Json::array({"order", 3, 1}), false},
    };
    for (const auto& c : cases) {
        const auto read = FindResults::fromJson(c.event);
        EXPECT_EQ(read.has_value(), c.read) << c.event.dump();
        if (read && c.read) {
            EXPECT_EQ(read->toJson(), c.event);
        }
    }
}

// The controller's calls carry what the channel reads, and its stream gives the events that
// can be, in order.
TEST(FindResults, TheControllerAsksTheChannelAndPassesTheResultsOn) {
    veltrin::HeadlessLoop loop;
    veltrin::CurrentLoop current(loop);
    veltrin::PluginRegistry registry(loop);
    std::vector<Json> calls;
    registry.setMethodHandler(veltrin::plugins::kWebViewChannel,
                              [&](const std::string& method, const Json& arguments, veltrin::MethodReply reply) {
                                  calls.push_back({{"method", method}, {"arguments", arguments}});
                                  if (method == "create") return reply.success(Json{{"viewId", 7}});
                                  reply.success();
                              });
    veltrin::plugins::WebViewController controller(registry);
    std::vector<FindResults> results;
    auto run = [&](veltrin::Task<void> task) {
        loop.runUntil([&] { return task.done(); }, veltrin::Milliseconds(2000));
        EXPECT_TRUE(task.done());
    };
    run(controller.find("order"));  // not yet initialised: nothing asked
    EXPECT_TRUE(calls.empty());
    run(controller.initialize());
    auto listening = controller.findResults().listen([&](FindResults r) { results.push_back(std::move(r)); });
    calls.clear();
    run(controller.find("Order", true));
    run(controller.findNext(false));
    run(controller.stopFind());
    EXPECT_EQ(calls,
              (std::vector<Json>{
                  {{"method", "find"}, {"arguments", {{"viewId", 7}, {"text", "Order"}, {"caseSensitive", true}}}},
                  {{"method", "findNext"}, {"arguments", {{"viewId", 7}, {"forward", false}}}},
                  {{"method", "stopFind"}, {"arguments", {{"viewId", 7}}}},
              }));

    auto sink =
        registry.eventSink(veltrin::plugins::webViewEventChannel(7, veltrin::plugins::web_view_events::kFindResults));
    sink->success(told("Order", 1, 1));
    sink->success(told("Order", 1, 2));  // cannot be: dropped
    sink->success(told("Order", 0, 0));
    loop.runUntilIdle();
    EXPECT_EQ(results, (std::vector<FindResults>{{"Order", 1, 1}, {"Order", 0, 0}}));
    listening.cancel();
    run(controller.dispose());
}

}  // namespace

// What the bar takes of a page's selection.
TEST(FindOffer, TakesTheFirstLineTrimmedAndCutBetweenCharacters) {
    using veltrin::app::internal::FindInPage;
    const std::string longText(300, 'a');
    struct Case {
        std::string selected, offered;
    } cases[] = {
        {"", ""},
        {"   \t ", ""},
        {"invoice", "invoice"},
        {"  Consignment 1042 \t", "Consignment 1042"},
        {"first line\nsecond", "first line"},
        {"windows line\r\nsecond", "windows line"},
        {"\nsecond line only", ""},
        {longText, std::string(FindInPage::kMaxOfferedBytes, 'a')},
        // 255 one-byte letters then a two-byte one across the limit: cut before it.
        {std::string(255, 'a') + "\xC3\xA9" + "z", std::string(255, 'a')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindInPage::offeredFromSelection(c.selected), c.offered) << testing::PrintToString(c.selected);
    EXPECT_TRUE(FindInPage::sameIgnoringCase("Invoice 12", "iNVOICE 12"));
    EXPECT_FALSE(FindInPage::sameIgnoringCase("invoice", "invoices"));
    EXPECT_FALSE(FindInPage::sameIgnoringCase("\xC3\xA9", "\xC3\x89")) << "only ASCII letters";
}
