/*
 * Sets up the main dialog and paints its icon while it is minimized. Start-up order matters: the
 * base class attaches the list control through DoDataExchange, then the key path is loaded, then
 * the columns are made, and only then does the listing fill the rows and the check box.
 */
#include "AeDebugDlg.h"

#include "res/resource.h"

BEGIN_MESSAGE_MAP(CAeDebugDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
END_MESSAGE_MAP()

CAeDebugDlg::CAeDebugDlg(CWnd* pParent)
    : CDialog(IDD_MAIN, pParent), m_bAllowSelection(FALSE),
      m_hIcon(::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME)))
{
}

void CAeDebugDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_DEBUGGER_LIST, m_listDebuggers);
    // UpdateData(FALSE) shows the member in the box, UpdateData(TRUE) reads the box back.
    DDX_Check(pDX, IDC_ALLOW_SELECTION, m_bAllowSelection);
}

BOOL CAeDebugDlg::OnInitDialog()
{
    // Runs DoDataExchange, which attaches m_listDebuggers; before this call the list has no window
    // to take columns or rows.
    CDialog::OnInitDialog();

    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    // Needed before the listing, which opens the key by this path.
    m_strKeyPath.LoadString(IDS_AEDEBUG_KEY);
    InitListColumns();
    RefreshDebuggerList();
    return TRUE;
}

void CAeDebugDlg::InitListColumns()
{
    // Widths in pixels, whatever the dialog's font.
    static const struct
    {
        UINT nTitleId;
        int nWidth;
    } kColumns[] = {
        { IDS_COLUMN_DEBUGGER, 140 },
        { IDS_COLUMN_COMMAND_LINE, 300 },
    };
    CString strTitle;
    for (int nColumn = 0; nColumn < static_cast<int>(sizeof kColumns / sizeof kColumns[0]); ++nColumn)
    {
        // A title that cannot be loaded leaves its column untitled.
        strTitle.LoadString(kColumns[nColumn].nTitleId);
        m_listDebuggers.InsertColumn(nColumn, strTitle, kColumns[nColumn].nWidth);
    }
    m_listDebuggers.SetExtendedStyle(LVS_EX_FULLROWSELECT);
}

void CAeDebugDlg::OnPaint()
{
    if (!IsIconic())
    {
        Default();
        return;
    }

    // Constructing this validates the update region; without it Windows would keep sending
    // WM_PAINT.
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0);

    const int cxIcon = ::GetSystemMetrics(SM_CXICON);
    const int cyIcon = ::GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(&rect);
    // C++ division truncates toward zero, so a client narrower than the icon
    // puts it at -5 for 20 pixels, not -6.
    const int x = (rect.right - rect.left - cxIcon + 1) / 2;
    const int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
    ::DrawIcon(dc.m_hDC, x, y, m_hIcon);
}

HCURSOR CAeDebugDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}
