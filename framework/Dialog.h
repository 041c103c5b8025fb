#pragma once

#include "DataExchange.h"
#include "Help.h"
#include "Wnd.h"

// A dialog made from a template in the framework's resource module and run
// modally by DoModal. The dialog's window is linked to the object, and its
// dialog procedure is the one way that messages reach the object: the
// message map first (IDOK and IDCANCEL go to the virtual OnOK and OnCancel),
// then, for a command that the dialog does not handle, the application's.
class CDialog : public CWnd
{
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);

    // The code that ended the dialog, or -1 when its window could not be made.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    BOOL OnCmdMsg(UINT nID, UINT nCode) override;
    DWORD GetHelpContext() const override { return HID_BASE_RESOURCE + m_nIDHelp; }

    UINT m_nIDHelp;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    DECLARE_MESSAGE_MAP()

private:
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
    void CenterIfUnplaced() const;
    BOOL PreTranslateMessage(const MSG& msg);

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    // The template, while the dialog is being made from it.
    const void* m_pTemplate = NULL;
    INT_PTR m_nModalResult = -1;
    BOOL m_bModalEnded = FALSE;
};
