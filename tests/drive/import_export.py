# Contacts imported and exported through the dialog 导入/导出 in the real window, with
# the system's file dialog typed into as a user would: a phone's vCard 2.1, a mail
# program's 3.0, a spreadsheet's GBK CSV, then an export of everything as CSV, read
# back. Screenshots go to OV_SHOTS (/tmp by default). Run after a build:
#   ../shared/tools/drive tests/drive/import_export.py build/bin
import os, shutil, subprocess, sys, tempfile, time, ui_driver

SHOTS = os.environ.get("OV_SHOTS", "/tmp")
WORK = tempfile.mkdtemp(prefix="ov-exchange-")

PHONE = (b"BEGIN:VCARD\r\nVERSION:2.1\r\n"
         b"N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=91=A8;=E4=B9=9D;;;\r\n"
         b"FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=91=A8=E4=B9=9D\r\n"
         b"TEL;CELL:13700000009\r\nTEL;WORK;FAX:0571-8888\r\nEND:VCARD\r\n")
MAIL = ("BEGIN:VCARD\r\nVERSION:3.0\r\nN:吴;十;;;\r\nFN:Wu Shi\r\nORG:示例科技;研发部\r\n"
        "item1.TEL:021-5555\r\nitem1.X-ABLabel:_$!<Home>!$_\r\nEMAIL;type=INTERNET:wushi@example.com\r\n"
        "CATEGORIES:华东客户/上海\r\nEND:VCARD\r\n").encode("utf-8")
SHEET = "姓名,手机,单位,分组\r\n郑十一,13600000011,\"某某公司, 分部\",华南客户\r\n".encode("gbk")


def write(name, data):
    path = os.path.join(WORK, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def choose_in_file_dialog(u, path):
    """Types `path` into the system's file dialog and accepts it."""
    dialog = other_box(u)
    edits = [n for n in u.all("text", root=dialog) if n.getState().contains(u.pyatspi.STATE_EDITABLE)]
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
    return "three shapes imported and everything exported through the dialog"


sys.exit(ui_driver.run(os.environ["OV_BIN"], os.environ["OV_MAKEDB"], body))
