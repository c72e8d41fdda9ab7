// Every fixed text the window shows, spelled exactly: full-width "，", "！" and "：", three full
// stops for "...".
#pragma once

namespace tarvane::texts {

inline constexpr char16_t kReady[] = u"准备就绪";

inline constexpr char16_t kSearching[] = u"正在搜索文件，请稍后...";
inline constexpr char16_t kSearchDonePrefix[] = u"搜索完成！共";
inline constexpr char16_t kSearchDoneSuffix[] = u"个项目";
inline constexpr char16_t kSearchFailed[] = u"搜索出错！";

inline constexpr char16_t kNoExtension[] = u"没有输入后缀名！";
inline constexpr char16_t kPleaseWait[] = u"请稍后...";
inline constexpr char16_t kOperationDone[] = u"操作完成！";
inline constexpr char16_t kOperationFailed[] = u"操作出错！";
inline constexpr char16_t kBadInput[] = u"没有正确输入！";

inline constexpr char16_t kAuthorLine[] = u"作者：Morvek";

}  // namespace tarvane::texts
