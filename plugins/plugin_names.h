#pragma once

// Each native plug-in's registrar name and method channel, the same on every edition. Kept free
// of engine headers: the hosts include it too, and their tests link a stand-in engine.
namespace veltrin::plugins {

inline constexpr const char* kScreenInfoRegistrarName = "ScreenInfoPlugin";
inline constexpr const char* kScreenInfoChannel = "veltrin/screen_info";
inline constexpr const char* kUrlLauncherRegistrarName = "UrlLauncherPlugin";
inline constexpr const char* kUrlLauncherChannel = "veltrin/url_launcher";
inline constexpr const char* kWebViewRegistrarName = "WebViewPlugin";
inline constexpr const char* kWebViewChannel = "veltrin/web_view";
inline constexpr const char* kWindowManagerRegistrarName = "WindowManagerPlugin";
inline constexpr const char* kWindowManagerChannel = "veltrin/window_manager";

}  // namespace veltrin::plugins
