#include "PaintDC.h"

#include "Wnd.h"

CPaintDC::CPaintDC(CWnd* pWnd) : m_hDC(NULL), m_ps(), m_hWnd(pWnd->m_hWnd)
{
    m_hDC = ::BeginPaint(m_hWnd, &m_ps);
}

CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hWnd, &m_ps);
}
