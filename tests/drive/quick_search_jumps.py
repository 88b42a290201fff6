# The quick search driven in the real window through the accessibility tree: a hit of
# every kind is typed for, listed and opened, with a screenshot of the list and of the
# panel it opens (in the folder given by OV_SHOTS, /tmp by default). Run with the
# shared tools beside the project, after a build:
#   ../shared/tools/drive tests/drive/quick_search_jumps.py build/bin
import os, shutil, subprocess, sys, time, ui_driver

SHOTS = os.environ.get("OV_SHOTS", "/tmp")

SEED = """
INSERT INTO CUSGUP VALUES(2,1,'华东客户');
INSERT INTO CUSGUP VALUES(3,2,'上海');
INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM,CUSHF_MOB) VALUES(1,2,'李四','139 1111 2222');
INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM,CUSHF_INC) VALUES(2,3,'张三','重庆钢铁');
INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM) VALUES(3,3,'王五');
INSERT INTO CUSCAL(CUSCAL_ID,CUSCAL_CDE,CUSCAL_DTE,CUSCAL_NOTE) VALUES(1,3,'2026-12-01','问报价，首付50%');
INSERT INTO CUSCAL(CUSCAL_ID,CUSCAL_CDE,CUSCAL_DTE,CUSCAL_NOTE) VALUES(2,2,'2026-12-02','约拜访');
INSERT INTO CUSVST(CUSVST_ID,CUSVST_CDE,CUSVST_DTE,CUSVST_HE,CUSVST_NOTE) VALUES(5,2,'2026-12-03','钱经理','谈了合同细节');
INSERT INTO CUSFLE(CUSFLE_ID,CUSFLE_CDE,CUSFLE_FILE_NAM) VALUES(7,2,'合同.pdf');
INSERT INTO WRKHF(WRKHF_ID,WRKHF_ITEM) VALUES(4,'寄样品');
INSERT INTO WRKHF(WRKHF_ID,WRKHF_ITEM,WRKHF_MEMO) VALUES(6,'签合同','带公章');
INSERT INTO NTEGUP VALUES(2,1,'家庭');
INSERT INTO NTE(NTE_ID,NTE_GUP_ID,NTE_TITLE,NTE_MEMO) VALUES(3,2,'生日礼物','妈妈喜欢茶叶');
"""

# (typed, Down presses after the first hit, what is expected up front)
TRIES = [
    ("zs", 0, "contact"),
    ("报价", 0, "call"),
    ("qjl", 0, "visit"),
    ("合同", 0, "file"),
    ("qht", 0, "task"),
    ("srlw", 0, "memo"),
    ("hdkh", 0, "contactgroup"),
    ("jiating", 0, "memogroup"),
    ("13911112222", 0, "phone"),
    ("茶叶", 0, "memo-longtext"),
]

def body(u):
    env = dict(os.environ, DISPLAY=u.display)
    if shutil.which("openbox"):  # the list is a window of its own: stacked as a desktop would
        subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    u.find("frame", "Quorix客户管理系统", timeout=20)
    time.sleep(2)
    box = u.find(None, "快速查找")
    for typed, downs, label in TRIES:
        u.click_at(box)
        u.set_text(box, typed)
        time.sleep(1.2)
        u.screenshot(os.path.join(SHOTS, f"qs-{label}-list.png"))
        for _ in range(downs):
            u.key("Down")
        u.key("Return")
        time.sleep(0.8)
        u.screenshot(os.path.join(SHOTS, f"qs-{label}.png"))
    return "jumped to every kind"

sys.exit(ui_driver.run(os.environ["OV_BIN"], os.environ["OV_MAKEDB"], body, seed_sql=SEED))
