// Every fixed text of the program, spelled exactly: full-width "，", "！" and "：", three full
// stops for "...". Depends on the standard library only.
#pragma once

#include <string_view>

namespace tarvane::texts {

// The application's title: the window's caption and the caption of its message boxes.
inline constexpr char16_t kAppTitle[] = u"Tarvane";

// The captions of the main window's controls, as the window is designed; the status line's
// first text is kReady.
inline constexpr char16_t kDateTimeCaption[] = u"2014/08/03 16:00";
inline constexpr char16_t kByLineCaption[] = u"By Morvek";
inline constexpr char16_t kPathCaption[] = u"工作路径";
inline constexpr char16_t kOpenCaption[] = u"浏览";
inline constexpr char16_t kAddExtCaption[] = u"添加后缀";
inline constexpr char16_t kReplaceStrCaption[] = u"替换字符";
inline constexpr char16_t kSearchCaption[] = u"开始搜索";
inline constexpr char16_t kStartCaption[] = u"开始操作";
inline constexpr char16_t kAboutCaption[] = u"关于程序";
inline constexpr char16_t kSoftCustomCaption[] = u"软件定制";
inline constexpr char16_t kExitCaption[] = u"退出程序";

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

// Undo of the last add-extension run: the list menu's item, plain when there is nothing to
// undo, else followed by "（" + folder + "，" + count + "个文件）"; and undo's reports.
inline constexpr char16_t kUndoMenu[] = u"撤销上次添加后缀";
inline constexpr char16_t kUndoMenuOpen[] = u"（";
inline constexpr char16_t kUndoMenuBetween[] = u"，";
inline constexpr char16_t kUndoMenuClose[] = u"个文件）";
inline constexpr char16_t kUndoDonePrefix[] = u"撤销完成！共";
inline constexpr char16_t kUndoDoneSuffix[] = u"个文件";
inline constexpr char16_t kUndoFailedPrefix[] = u"撤销出错！(";
// Between what stopped an undo and the file or folder it stopped at.
inline constexpr char16_t kUndoFailedBetween[] = u"：";
inline constexpr char16_t kUndoFailedSuffix[] = u")";
inline constexpr char16_t kNothingToUndo[] = u"没有可撤销的操作";

// What an assistive tool reads besides "替换字符" for the two replace boxes, which share it.
inline constexpr char16_t kFindDescription[] = u"查找内容";
inline constexpr char16_t kReplacementDescription[] = u"替换为";
// The name an assistive tool reads for the list, which shows no caption and has no label.
inline constexpr char16_t kResultListName[] = u"搜索结果";

// The file dialog's filter, "所有文件 (*.*)", NUL, "*.*", NUL: one filter pair; the NUL that ends
// the list is the terminator behind the text in the ANSI copy.
inline constexpr std::u16string_view kAllFilesFilter{u"所有文件 (*.*)\0*.*\0", 15};
// The file dialog's titles and the first line of its error box.
inline constexpr char16_t kOpenFileTitle[] = u"打开文件";
inline constexpr char16_t kSaveFileTitle[] = u"保存文件";
inline constexpr char16_t kErrorBoxPrefix[] = u"错误！\r\n";

// Descriptions of the failures the program raises itself; a failure of the operating system
// carries the system's own message instead, or kSystemErrorPrefix and the error's number when
// the system has no message for it.
inline constexpr char16_t kOverflow[] = u"溢出";
inline constexpr char16_t kSubscriptOutOfRange[] = u"下标越界";
inline constexpr char16_t kInvalidCallOrArgument[] = u"无效的过程调用或参数";
inline constexpr char16_t kOutOfMemory[] = u"内存不足";
inline constexpr char16_t kBadFileName[] = u"文件名或路径无效";
inline constexpr char16_t kChangedWhileRenaming[] = u"文件在重命名时被其他程序更改";
inline constexpr char16_t kFolderReplaced[] = u"文件夹已不是搜索时的文件夹";
inline constexpr char16_t kNotListed[] = u"文件不在搜索结果中";
inline constexpr char16_t kPathTooLong[] = u"路径过长";
// Why an undo cannot give a file its old name back.
inline constexpr char16_t kRenamedFileGone[] = u"重命名后的文件已不在";
inline constexpr char16_t kNotTheRenamedFile[] = u"已不是当时重命名的文件";
inline constexpr char16_t kOldNameTaken[] = u"原来的文件名已被占用";
inline constexpr char16_t kRecordLost[] = u"这个文件的重命名记录已丢失";
inline constexpr char16_t kUndoBusy[] = u"这次添加后缀正在另一个窗口中进行或撤销";
inline constexpr char16_t kSystemErrorPrefix[] = u"系统错误 ";

}  // namespace tarvane::texts
