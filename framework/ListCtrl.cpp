#include "ListCtrl.h"

#include <cstring>

// The list view only reads the text of a column or item that it is given;
// the structures' text members are not const because the same structures
// also carry text back.
int CListCtrl::InsertColumn(int nCol, LPCSTR pszHeading, int nWidth) const
{
    LVCOLUMNA column = {};
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.cx = nWidth;
    column.pszText = const_cast<LPSTR>(pszHeading);
    column.cchTextMax = static_cast<int>(strlen(pszHeading)) + 1;
    return static_cast<int>(
        SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(&column)));
}

int CListCtrl::InsertItem(int nItem, LPCSTR pszItem, LPARAM lParam) const
{
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = nItem;
    item.pszText = const_cast<LPSTR>(pszItem);
    item.lParam = lParam;
    return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCSTR pszText) const
{
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPSTR>(pszText);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::GetItemText(int nItem, int nSubItem, LPSTR pszText, int nLen) const
{
    if (nLen <= 0)
        return FALSE;
    pszText[0] = '\0';
    // LVM_GETITEMTEXT answers the empty text alike for an empty cell and for
    // one that it could not give; LVM_GETITEM tells them apart.
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.iSubItem = nSubItem;
    item.pszText = pszText;
    item.cchTextMax = nLen;
    if (!SendMessage(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)))
    {
        pszText[0] = '\0';
        return FALSE;
    }
    // The list view may answer with a pointer to its own copy instead.
    if (item.pszText != pszText)
    {
        const LPCSTR pszCopy = item.pszText != NULL ? item.pszText : "";
        const size_t cch = strnlen(pszCopy, static_cast<size_t>(nLen) - 1);
        memcpy(pszText, pszCopy, cch);
        pszText[cch] = '\0';
    }
    return TRUE;
}

BOOL CListCtrl::GetItemData(int nItem, LPARAM& lParam) const
{
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    if (!SendMessage(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)))
        return FALSE;
    lParam = item.lParam;
    return TRUE;
}
