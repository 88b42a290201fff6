# Contacts imported and exported through the dialog 导入/导出 in the real window, with
# the system's file dialog typed into as a user would: a phone's vCard 2.1, a mail
# program's 3.0, a spreadsheet's GBK CSV, then an export of everything as CSV, read
# back; and a calendar program's events, to-dos and journal entry imported as tasks and
# memos. Screenshots go to OV_SHOTS (/tmp by default). Run after a build:
#   ../shared/tools/drive tests/drive/import_export.py build/bin
import os, shutil, subprocess, sys, tempfile, time, ui_driver

SHOTS = os.environ.get("OV_SHOTS", "/tmp")
os.environ["TZ"] = "Asia/Shanghai"  # the program's local time, as its users' (times in files are converted to it)
WORK = tempfile.mkdtemp(prefix="ov-exchange-")

PHONE = (b"BEGIN:VCARD\r\nVERSION:2.1\r\n"
         b"N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=91=A8;=E4=B9=9D;;;\r\n"
         b"FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=91=A8=E4=B9=9D\r\n"
         b"TEL;CELL:13700000009\r\nTEL;WORK;FAX:0571-8888\r\nEND:VCARD\r\n")
MAIL = ("BEGIN:VCARD\r\nVERSION:3.0\r\nN:吴;十;;;\r\nFN:Wu Shi\r\nORG:示例科技;研发部\r\n"
        "item1.TEL:021-5555\r\nitem1.X-ABLabel:_$!<Home>!$_\r\nEMAIL;type=INTERNET:wushi@example.com\r\n"
        "CATEGORIES:华东客户/上海\r\nEND:VCARD\r\n").encode("utf-8")
SHEET = "姓名,手机,单位,分组\r\n郑十一,13600000011,\"某某公司, 分部\",华南客户\r\n".encode("gbk")
CALENDAR = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Some Calendar//EN\r\n"
            "BEGIN:VEVENT\r\nUID:e1\r\nDTSTAMP:20261201T000000Z\r\nSUMMARY:客户年会\r\n"
            "DTSTART;TZID=Asia/Shanghai:20261220T140000\r\nDTEND;TZID=Asia/Shanghai:20261220T170000\r\n"
            "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:年会\r\nTRIGGER:-PT30M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
            "BEGIN:VTODO\r\nUID:t1\r\nDTSTAMP:20261201T000000Z\r\nSUMMARY:寄合同\r\nPRIORITY:1\r\n"
            "DUE;VALUE=DATE:20261215\r\nDESCRIPTION:顺丰\\, 到付\r\nEND:VTODO\r\n"
            "BEGIN:VJOURNAL\r\nUID:j1\r\nDTSTAMP:20261201T000000Z\r\nSUMMARY:会议纪要\r\n"
            "DTSTART;VALUE=DATE:20261201\r\nDESCRIPTION:第一行\\n第二行\r\nCATEGORIES:工作/会议\r\nEND:VJOURNAL\r\n"
            "END:VCALENDAR\r\n").encode("utf-8")


def write(name, data):
    path = os.path.join(WORK, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def choose_in_file_dialog(u, path):
    """Types `path` into the system's file dialog and accepts it."""
    dialog = other_box(u)
    edits = u.wait(lambda: [n for n in u.all("text", root=dialog) if n.getState().contains(u.pyatspi.STATE_EDITABLE)],
                   10, "no file name box in " + dialog.name)
    name_box = edits[-1]
    u.set_text(name_box, path)
    u.click_at(name_box)
    u.key("End", "Return")
    title = dialog.name
    u.wait(lambda: not [n for n in u.app if n.getRoleName() in ("alert", "dialog") and n.name == title],
           10, "file dialog stays")


def other_box(u):
    """The box or dialog open besides the main window and the dialog 导入/导出."""
    return u.wait(lambda: [n for n in u.app if n.getRoleName() in ("alert", "dialog") and n.name != "导入/导出"][0],
                  10, "no box")


def press_ok(u, box):
    for caption in ("OK", "确定", "&OK"):
        found = u.all("push button", caption, root=box)
        if found:
            u.click(found[0])
            u.wait(lambda: box not in [n for n in u.app], 10, "the box stays open")
            return
    raise AssertionError("no OK in " + box.name)


def body(u):
    env = dict(os.environ, DISPLAY=u.display)
    if shutil.which("openbox"):
        subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    u.find("frame", "Quorix客户管理系统", timeout=20)
    time.sleep(1)
    for name, data in [("phone.vcf", PHONE), ("mail.vcf", MAIL), ("sheet.csv", SHEET)]:
        path = write(name, data)
        u.click(u.find("push button", "导入/导出"))
        dialog = u.find("dialog", "导入/导出")
        u.click(u.find("push button", "选择文件…", root=dialog))
        choose_in_file_dialog(u, path)
        time.sleep(1)
        u.screenshot(os.path.join(SHOTS, f"ie-preview-{name}.png"))
        u.click(u.find("push button", "导入", root=dialog))
        box = other_box(u)
        u.screenshot(os.path.join(SHOTS, f"ie-done-{name}.png"))
        press_ok(u, box)
        u.click(u.find("push button", "关闭", root=dialog))
        time.sleep(1)
    u.screenshot(os.path.join(SHOTS, "ie-window.png"))
    rows = u.sql("SELECT CUSHF_NAM, IFNULL(CUSHF_MOB,''), IFNULL(CUSHF_INC,''), IFNULL(CUSHF_INC_FAX,''), "
                 "IFNULL(CUSHF_INC_HOME,'') FROM CUSHF ORDER BY CUSHF_CDE;")
    expected = "周九|13700000009||0571-8888|\n吴十||示例科技||021-5555\n郑十一|13600000011|某某公司, 分部||"
    if rows != expected:
        raise AssertionError("stored:\n" + rows)

    out = os.path.join(WORK, "all.csv")
    u.click(u.find("push button", "导入/导出"))
    dialog = u.find("dialog", "导入/导出")
    u.click(u.find("page tab", "导出联系人", root=dialog))
    time.sleep(0.5)
    which, fmt = u.wait(lambda: u.all("combo box", root=dialog)[:2], 10, "no export boxes")
    for box, item in ((which, "全部联系人"), (fmt, "表格 CSV（.csv，UTF-8）")):
        u.click_at(box)
        u.click_at(u.find(None, item))
        time.sleep(0.3)
    u.screenshot(os.path.join(SHOTS, "ie-export.png"))
    u.click(u.find("push button", "导出…", root=dialog))
    choose_in_file_dialog(u, out)
    box = other_box(u)
    u.screenshot(os.path.join(SHOTS, "ie-exported.png"))
    press_ok(u, box)
    with open(out, encoding="utf-8-sig") as f:
        text = f.read()
    for name in ("周九", "吴十", "郑十一", "华东客户/上海", "华南客户"):
        if name not in text:
            raise AssertionError(f"{name} not exported:\n{text}")

    # A calendar program's file: its event and to-do become tasks, its journal a memo.
    u.click(u.find("page tab", "工作安排和备忘录", root=dialog))
    u.click(u.find("push button", "从日历文件导入…", root=dialog))
    choose_in_file_dialog(u, write("calendar.ics", CALENDAR))
    box = other_box(u)
    u.screenshot(os.path.join(SHOTS, "ie-calendar.png"))
    press_ok(u, box)
    u.click(u.find("push button", "关闭", root=dialog))
    tasks = u.sql("SELECT WRKHF_ITEM, IFNULL(WRKHF_END_DTE,''), IFNULL(WRKHF_IMP,''), IFNULL(WRKHF_MEMO,''), WRKHF_NOTE, "
                  "IFNULL(WRKHF_NOTE_DTE,'') FROM WRKHF ORDER BY WRKHF_ID;")
    if tasks != "客户年会|2026-12-20|||1|2026-12-20 13:30:00\n寄合同|2026-12-15|非常重要|顺丰, 到付|0|":
        raise AssertionError("tasks stored:\n" + tasks)
    memos = u.sql("SELECT NTE_TITLE, replace(NTE_MEMO, char(10), '/'), g.NTEGUP_NAM FROM NTE JOIN NTEGUP g ON g.NTEGUP_ID = NTE_GUP_ID;")
    if memos != "会议纪要|第一行/第二行|会议":
        raise AssertionError("memos stored:\n" + memos)
    u.click(u.find("push button", "工作安排"))
    time.sleep(1)
    u.screenshot(os.path.join(SHOTS, "ie-tasks.png"))
    return "three shapes of contacts and a calendar imported, everything exported, through the dialog"


sys.exit(ui_driver.run(os.environ["OV_BIN"], os.environ["OV_MAKEDB"], body))
