#pragma once

#include "Wnd.h"

#include <commctrl.h>

// A list-view control, driven by its ANSI messages.
class CListCtrl : public CWnd
{
public:
    int InsertColumn(int nCol, const LVCOLUMNA* pColumn) const
    {
        return static_cast<int>(SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(nCol),
                                            reinterpret_cast<LPARAM>(pColumn)));
    }
    // Replaces the extended style with exactly dwExStyle.
    void SetExtendedStyle(DWORD dwExStyle) const { SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, dwExStyle); }
    BOOL DeleteAllItems() const { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
    int InsertItem(const LVITEMA* pItem) const
    {
        return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(pItem)));
    }
    BOOL SetItem(const LVITEMA* pItem) const
    {
        return static_cast<BOOL>(SendMessage(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(pItem)));
    }
    int GetNextItem(int nItem, int nFlags) const
    {
        return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(nItem), MAKELPARAM(nFlags, 0)));
    }
    // Copies the cell's text, cut to nLen - 1 characters, and answers its length.
    int GetItemText(int nItem, int nSubItem, LPSTR pszText, int nLen) const;
    LPARAM GetItemData(int nItem) const;
};
