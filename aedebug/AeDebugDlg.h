#pragma once

#include "framework/Afx.h"

// The main dialog: the registered debuggers of the AeDebug key, "Auto" as a
// check box, and "&Set" to make the selected command line the active one.
class CAeDebugDlg : public CDialog
{
public:
    explicit CAeDebugDlg(CWnd* pParent = NULL);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    void InitListColumns();
    void RefreshDebuggerList();

    void OnPaint();
    HCURSOR OnQueryDragIcon();

    DECLARE_MESSAGE_MAP()

private:
    CString m_strCurrentDebugger;
    CString m_strKeyPath;
    CListCtrl m_listDebuggers;
    BOOL m_bAllowSelection;
    HICON m_hIcon;
    // Set when the last listing that found "Debugger" could not read it whole
    // as text; "&Set" then leaves "Debugger" and "Previous debugger" alone.
    BOOL m_bCurrentDebuggerUnreadable;
};
