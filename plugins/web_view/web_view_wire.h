#pragma once

#include <optional>
#include <string_view>
#include <utility>

// The values the web view channel carries as names (plugins/CHANNELS.md), with the name each has
// on the wire: the plug-ins send them and the application reads them through these tables only,
// so no name is typed at either end.
namespace veltrin::plugins {

// `committed`: the main frame has a new document (the one before it is gone) and it still loads.
enum class LoadingState { none, loading, committed, navigationCompleted };
enum class PopupWindowPolicy { allow, deny, sameWindow };
// Why the main frame's page could not be loaded; the kinds every web view can tell apart.
enum class LoadFailureKind { nameNotResolved, connectionRefused, timeout, disconnected, certificate, other };
// Why the page's process ended.
enum class ProcessFailure { crashed, memory, other };
// What a downloads event tells.
enum class DownloadEventKind { started, progress, finished, failed, other };

template <typename Value>
struct WireNames;

template <>
struct WireNames<LoadingState> {
    static constexpr std::pair<LoadingState, const char*> table[] = {
        {LoadingState::none, "none"},
        {LoadingState::loading, "loading"},
        {LoadingState::committed, "committed"},
        {LoadingState::navigationCompleted, "navigationCompleted"},
    };
};
template <>
struct WireNames<PopupWindowPolicy> {
    static constexpr std::pair<PopupWindowPolicy, const char*> table[] = {
        {PopupWindowPolicy::allow, "allow"},
        {PopupWindowPolicy::deny, "deny"},
        {PopupWindowPolicy::sameWindow, "sameWindow"},
    };
};
template <>
struct WireNames<LoadFailureKind> {
    static constexpr std::pair<LoadFailureKind, const char*> table[] = {
        {LoadFailureKind::nameNotResolved, "nameNotResolved"},
        {LoadFailureKind::connectionRefused, "connectionRefused"},
        {LoadFailureKind::timeout, "timeout"},
        {LoadFailureKind::disconnected, "disconnected"},
        {LoadFailureKind::certificate, "certificate"},
        {LoadFailureKind::other, "other"},
    };
};
template <>
struct WireNames<ProcessFailure> {
    static constexpr std::pair<ProcessFailure, const char*> table[] = {
        {ProcessFailure::crashed, "crashed"},
        {ProcessFailure::memory, "memory"},
        {ProcessFailure::other, "other"},
    };
};
template <>
struct WireNames<DownloadEventKind> {
    static constexpr std::pair<DownloadEventKind, const char*> table[] = {
        {DownloadEventKind::started, "started"},   {DownloadEventKind::progress, "progress"},
        {DownloadEventKind::finished, "finished"}, {DownloadEventKind::failed, "failed"},
        {DownloadEventKind::other, "other"},
    };
};

// The name `value` has on the wire.
template <typename Value>
const char* wireName(Value value) {
    for (const auto& [known, name] : WireNames<Value>::table)
        if (known == value) return name;
    return "";
}

// The value a name on the wire stands for; none for a name this side does not know.
template <typename Value>
std::optional<Value> wireValue(std::string_view name) {
    for (const auto& [value, known] : WireNames<Value>::table)
        if (name == known) return value;
    return std::nullopt;
}

}  // namespace veltrin::plugins
