#pragma once

#include "Wnd.h"

#include <commctrl.h>

// A list-view control, driven by its ANSI messages.
class CListCtrl : public CWnd
{
public:
    int InsertColumn(int nCol, LPCSTR pszHeading, int nWidth) const;
    // Replaces the extended style with exactly dwExStyle.
    void SetExtendedStyle(DWORD dwExStyle) const { SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, dwExStyle); }
    BOOL DeleteAllItems() const { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
    // Adds a row at nItem with its first column and item data; answers its
    // index, or -1.
    int InsertItem(int nItem, LPCSTR pszItem, LPARAM lParam) const;
    BOOL SetItemText(int nItem, int nSubItem, LPCSTR pszText) const;
    BOOL DeleteItem(int nItem) const { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(nItem))); }
    int GetNextItem(int nItem, int nFlags) const
    {
        return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(nItem), MAKELPARAM(nFlags, 0)));
    }
    // Copies the cell's text, cut to nLen - 1 characters; FALSE, with the
    // empty text, when the list view could not give it.
    BOOL GetItemText(int nItem, int nSubItem, LPSTR pszText, int nLen) const;
    // The row's item data into lParam; FALSE when the list view could not
    // give it.
    BOOL GetItemData(int nItem, LPARAM& lParam) const;
};
