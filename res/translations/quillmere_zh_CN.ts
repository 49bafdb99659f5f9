<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>Folder</source>
        <comment>All other platforms</comment>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>驱动器</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
</context>
<context>
    <name>quillmere::AddPage3</name>
    <message>
        <source>Password:</source>
        <translation>密码：</translation>
    </message>
    <message>
        <source>Confirm:</source>
        <translation>确认：</translation>
    </message>
    <message>
        <source>Please input the password to protect the information:</source>
        <translation>请输入用于保护此信息的密码：</translation>
    </message>
    <message>
        <source>Automatic encode when finished</source>
        <translation>完成后自动编码</translation>
    </message>
    <message>
        <source>Add: Step 3 -- Set Password</source>
        <translation>添加：第 3 步 -- 设置密码</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Password CAN&apos;T be empty!</source>
        <translation>密码不能为空！</translation>
    </message>
    <message>
        <source>Password and Confirm are NOT identical!</source>
        <translation>两次输入的密码不一致！</translation>
    </message>
    <message>
        <source>Seal with strong protection</source>
        <translation>使用强保护密封</translation>
    </message>
    <message>
        <source>Older versions of Quillmere cannot read a sealed item.</source>
        <translation>旧版本的 Quillmere 无法读取密封的信息。</translation>
    </message>
    <message>
        <source>File NOT exist or CAN&apos;T be opened!</source>
        <translation>文件不存在或无法打开！</translation>
    </message>
    <message>
        <source>Not enough carrier free space!</source>
        <translation>载体图片的可用空间不足！</translation>
    </message>
    <message>
        <source>The password is too long: at most %1 characters; tick Seal with strong protection for longer.</source>
        <translation>密码太长：最多 %1 个字符；要使用更长的密码，请勾选“使用强保护密封”。</translation>
    </message>
    <message>
        <source>A sealed item needs a password of at least %1 characters: anyone who has the picture can try short passwords one after another until one opens it.</source>
        <translation>密封的信息需要至少 %1 个字符的密码：任何拿到这张图片的人都可以逐个尝试短密码，直到打开它。</translation>
    </message>
    <message>
        <source>Classic protection</source>
        <translation>普通保护</translation>
    </message>
    <message>
        <source>Stealth</source>
        <translation>隐匿</translation>
    </message>
    <message>
        <source>Stealth, up to %1 bytes</source>
        <translation>隐匿，最多 %1 字节</translation>
    </message>
    <message>
        <source>Stealth: the unlocked items leave no room</source>
        <translation>隐匿：已解锁的信息没有留下空间</translation>
    </message>
    <message>
        <source>Stealth: this picture is too flat or too small</source>
        <translation>隐匿：这张图片太平坦或太小</translation>
    </message>
    <message>
        <source>hide stealth items in a picture without classic or sealed items</source>
        <translation>请在不含普通或密封信息的图片中隐藏隐匿信息</translation>
    </message>
    <message>
        <source>Hiding under a new password replaces any stealth items this program has not unlocked: their password then finds nothing.</source>
        <translation>以新密码隐藏会替换本程序尚未解锁的任何隐匿信息：原来的密码此后将找不到任何内容。</translation>
    </message>
    <message>
        <source>A stealth item needs a password of at least %1 characters: anyone who has the picture can try short passwords one after another until one opens it.</source>
        <translation>隐匿的信息需要至少 %1 个字符的密码：任何拿到这张图片的人都可以逐个尝试短密码，直到打开它。</translation>
    </message>
    <message>
        <source>Classic or sealed items make this picture a PNG when saved; careful observers can tell a PNG that was a JPEG.</source>
        <translation>普通或密封信息会使这张图片保存为 PNG；细心的人能看出这个 PNG 原是 JPEG。</translation>
    </message>
    <message>
        <source>Stealth items this program has not unlocked are lost.</source>
        <translation>本程序尚未解锁的隐匿信息将会丢失。</translation>
    </message>
    <message>
        <source>Not enough stealth room: the unlocked stealth items leave %1 bytes. Hide a smaller item.</source>
        <translation>隐匿空间不足：已解锁的隐匿信息只留下 %1 字节。请隐藏较小的信息。</translation>
    </message>
    <message>
        <source>Not enough stealth room: this picture carries stealth items of up to %1 bytes. Hide a smaller item, or choose classic or sealed protection, which make the picture a PNG.</source>
        <translation>隐匿空间不足：这张图片最多只能承载 %1 字节的隐匿信息。请隐藏较小的信息，或选择普通或密封保护（图片将因此变为 PNG）。</translation>
    </message>
    <message>
        <source>Not enough stealth room: this picture carries stealth items of up to %1 bytes. Hide a smaller item, or choose classic or sealed protection.</source>
        <translation>隐匿空间不足：这张图片最多只能承载 %1 字节的隐匿信息。请隐藏较小的信息，或选择普通或密封保护。</translation>
    </message>
    <message>
        <source>New stealth items join the unlocked ones: use the password that unlocked them.</source>
        <translation>新的隐匿信息将加入已解锁的隐匿信息：请使用解锁它们的密码。</translation>
    </message>
    <message>
        <source>Stealth: a save cannot keep this JPEG&apos;s scans</source>
        <translation>隐匿：保存时无法保留此 JPEG 的扫描</translation>
    </message>
    <message>
        <source>Stealth: not in a palette picture</source>
        <translation>隐匿：调色板图片不可用</translation>
    </message>
</context>
<context>
    <name>quillmere::CAddPage1</name>
    <message>
        <source>Please select the type of information you want to add:</source>
        <translation>请选择要添加的信息类型：</translation>
    </message>
    <message>
        <source>Instant Message</source>
        <translation>即时消息</translation>
    </message>
    <message>
        <source>Disk File</source>
        <translation>磁盘文件</translation>
    </message>
    <message>
        <source>Add: Step 1 -- Select Type</source>
        <translation>添加：第 1 步 -- 选择类型</translation>
    </message>
</context>
<context>
    <name>quillmere::CAddPage2</name>
    <message>
        <source>Subject:</source>
        <translation>主题：</translation>
    </message>
    <message>
        <source>Content:</source>
        <translation>内容：</translation>
    </message>
    <message>
        <source>File Name:</source>
        <translation>文件名：</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>浏览</translation>
    </message>
    <message>
        <source>The picture has 1 byte free.</source>
        <translation>图片还有 1 字节可用空间。</translation>
    </message>
    <message>
        <source>The picture has %1 bytes free.</source>
        <translation>图片还有 %1 字节可用空间。</translation>
    </message>
    <message>
        <source>Add: Step 2 -- Disk File</source>
        <translation>添加：第 2 步 -- 磁盘文件</translation>
    </message>
    <message>
        <source>Add: Step 2 -- Instant Message</source>
        <translation>添加：第 2 步 -- 即时消息</translation>
    </message>
    <message>
        <source>Add File</source>
        <translation>添加文件</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Subject CAN&apos;T be empty!</source>
        <translation>主题不能为空！</translation>
    </message>
    <message>
        <source>File NOT exist or CAN&apos;T be opened!</source>
        <translation>文件不存在或无法打开！</translation>
    </message>
    <message>
        <source>Not enough carrier free space!</source>
        <translation>载体图片的可用空间不足！</translation>
    </message>
    <message>
        <source>The picture has 1 byte free for stealth items.</source>
        <translation>图片还有 1 字节可用于隐匿信息。</translation>
    </message>
    <message>
        <source>The picture has %1 bytes free for stealth items.</source>
        <translation>图片还有 %1 字节可用于隐匿信息。</translation>
    </message>
</context>
<context>
    <name>quillmere::CBannerLink</name>
    <message>
        <source>Quillmere web site</source>
        <translation>Quillmere 网站</translation>
    </message>
</context>
<context>
    <name>quillmere::CBmpDialog</name>
    <message>
        <source>Colors: 2 (Mono)</source>
        <translation>颜色：2（单色）</translation>
    </message>
    <message>
        <source>Colors: 16</source>
        <translation>颜色：16</translation>
    </message>
    <message>
        <source>Colors: 256</source>
        <translation>颜色：256</translation>
    </message>
    <message>
        <source>Colors: 16 Bits</source>
        <translation>颜色：16 位</translation>
    </message>
    <message>
        <source>Colors: 24 Bits</source>
        <translation>颜色：24 位</translation>
    </message>
    <message>
        <source>Colors: 32 Bits</source>
        <translation>颜色：32 位</translation>
    </message>
    <message>
        <source>Size: %1 KB</source>
        <translation>大小：%1 KB</translation>
    </message>
    <message>
        <source>Open Bitmap File</source>
        <translation>打开位图文件</translation>
    </message>
    <message>
        <source>Bitmap File (*.bmp)</source>
        <translation>位图文件 (*.bmp)</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>预览</translation>
    </message>
    <message>
        <source>Display Preview</source>
        <translation>显示预览</translation>
    </message>
    <message>
        <source>Width: %1 pixels</source>
        <translation>宽度：%1 像素</translation>
    </message>
    <message>
        <source>Height: %1 pixels</source>
        <translation>高度：%1 像素</translation>
    </message>
    <message>
        <source>Colors: 4 (Gray)</source>
        <translation>颜色：4（灰度）</translation>
    </message>
    <message>
        <source>Colors: 16 (Gray)</source>
        <translation>颜色：16（灰度）</translation>
    </message>
    <message>
        <source>Colors: 256 (Gray)</source>
        <translation>颜色：256（灰度）</translation>
    </message>
    <message>
        <source>Colors: 16 Bits (Gray)</source>
        <translation>颜色：16 位（灰度）</translation>
    </message>
    <message>
        <source>Colors: 48 Bits</source>
        <translation>颜色：48 位</translation>
    </message>
    <message>
        <source>Colors: 2</source>
        <translation>颜色：2</translation>
    </message>
    <message>
        <source>Colors: 4</source>
        <translation>颜色：4</translation>
    </message>
    <message>
        <source>Colors: 256 (Gray + Alpha)</source>
        <translation>颜色：256（灰度 + 透明度）</translation>
    </message>
    <message>
        <source>Colors: 16 Bits (Gray + Alpha)</source>
        <translation>颜色：16 位（灰度 + 透明度）</translation>
    </message>
    <message>
        <source>Colors: 64 Bits</source>
        <translation>颜色：64 位</translation>
    </message>
    <message>
        <source>All Pictures (*.bmp *.png *.jpg *.jpeg)</source>
        <translation>所有图片 (*.bmp *.png *.jpg *.jpeg)</translation>
    </message>
    <message>
        <source>JPEG Picture (*.jpg *.jpeg)</source>
        <translation>JPEG 图片 (*.jpg *.jpeg)</translation>
    </message>
    <message>
        <source>PNG Picture (*.png)</source>
        <translation>PNG 图片 (*.png)</translation>
    </message>
    <message>
        <source>Colors: 256 (Gray JPEG)</source>
        <translation>颜色：256（灰度 JPEG）</translation>
    </message>
    <message>
        <source>Colors: 24 Bits (JPEG)</source>
        <translation>颜色：24 位（JPEG）</translation>
    </message>
</context>
<context>
    <name>quillmere::CCarrierDlg</name>
    <message>
        <source>Words hidden in plain pictures.</source>
        <translation>藏在寻常图片里的文字。</translation>
    </message>
    <message>
        <source>File is MODIFIED!

Do you want to save it?</source>
        <translation>文件已修改！

是否保存？</translation>
    </message>
    <message>
        <source>Hidden items cannot be recovered without their passwords: keep them safe.</source>
        <translation>没有密码就无法取回隐藏的信息：请妥善保管密码。</translation>
    </message>
    <message>
        <source>File Information</source>
        <translation>文件信息</translation>
    </message>
    <message>
        <source>File Name:</source>
        <translation>文件名：</translation>
    </message>
    <message>
        <source>File Status:</source>
        <translation>文件状态：</translation>
    </message>
    <message>
        <source>Free Space:</source>
        <translation>可用空间：</translation>
    </message>
    <message>
        <source>Version 3.0</source>
        <translation>版本 3.0</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>操作</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Decode</source>
        <translation>解码</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>保存文件</translation>
    </message>
    <message>
        <source>Save Bitmap File</source>
        <translation>保存位图文件</translation>
    </message>
    <message>
        <source>Bitmap File (*.bmp)</source>
        <translation>位图文件 (*.bmp)</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Error Saving File!</source>
        <translation>保存文件出错！</translation>
    </message>
    <message>
        <source>Error Open File!</source>
        <translation>打开文件出错！</translation>
    </message>
    <message>
        <source>No Files OPENED to decode!</source>
        <translation>尚未打开任何文件，无法解码！</translation>
    </message>
    <message>
        <source>No items for this password</source>
        <translation>此密码下没有任何信息</translation>
    </message>
    <message>
        <source>1 item unlocked</source>
        <translation>已解锁 1 项信息</translation>
    </message>
    <message>
        <source>%1 items unlocked</source>
        <translation>已解锁 %1 项信息</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>NO file opened!</source>
        <translation>尚未打开文件！</translation>
    </message>
    <message>
        <source>File NOT exist or CAN&apos;T be opened!</source>
        <translation>文件不存在或无法打开！</translation>
    </message>
    <message>
        <source>Not enough carrier free space!</source>
        <translation>载体图片的可用空间不足！</translation>
    </message>
    <message>
        <source>Encode</source>
        <translation>编码</translation>
    </message>
    <message>
        <source>The information is damaged and CAN&apos;T be read!</source>
        <translation>该信息已损坏，无法读取！</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>标题</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>日期</translation>
    </message>
    <message>
        <source>Class</source>
        <translation>类别</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>消息</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>This file was changed by another program since it was opened.

Do you want to replace it?</source>
        <translation>此文件在打开后已被其他程序修改。

是否要替换它？</translation>
    </message>
    <message>
        <source>Do you really want to delete this information?</source>
        <translation>确实要删除此信息吗？</translation>
    </message>
    <message>
        <source>CAN&apos;T save the file!</source>
        <translation>无法保存该文件！</translation>
    </message>
    <message>
        <source>File saved OK!</source>
        <translation>文件已成功保存！</translation>
    </message>
    <message>
        <source>banner.svg</source>
        <extracomment>The banner picture&apos;s file name; a translation names its own picture, with the motto in its language.</extracomment>
        <translation>banner_zh_CN.svg</translation>
    </message>
    <message>
        <source>A BMP file cannot keep this picture&apos;s transparency.

Do you want to save it without transparency?</source>
        <translation>BMP 文件无法保留此图片的透明度。

是否不带透明度保存？</translation>
    </message>
    <message>
        <source>Error Open File!

Hidden items need a BMP, PNG or JPEG picture; this picture is in another format.</source>
        <translation>打开文件出错！

隐藏的信息需要 BMP、PNG 或 JPEG 图片；此图片是其他格式。</translation>
    </message>
    <message>
        <source>PNG Picture (*.png)</source>
        <translation>PNG 图片 (*.png)</translation>
    </message>
    <message>
        <source>File (sealed)</source>
        <translation>文件（密封）</translation>
    </message>
    <message>
        <source>Message (sealed)</source>
        <translation>消息（密封）</translation>
    </message>
    <message>
        <source>Saved as %1 (%2)</source>
        <translation>已另存为 %1（%2）</translation>
    </message>
    <message>
        <source>Item added</source>
        <translation>已添加信息</translation>
    </message>
    <message>
        <source>not enough memory</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <source>more work than this version allows</source>
        <translation>所需的运算超出此版本的允许范围</translation>
    </message>
    <message>
        <source>sealed by a newer version</source>
        <translation>由更新的版本密封</translation>
    </message>
    <message>
        <source>damaged</source>
        <translation>已损坏</translation>
    </message>
    <message>
        <source>not tried</source>
        <translation>未尝试</translation>
    </message>
    <message>
        <source>No items for this password; classic items take at most %1 characters</source>
        <translation>此密码下没有任何信息；普通信息的密码最多 %1 个字符</translation>
    </message>
    <message>
        <source>1 sealed item left locked: %1</source>
        <translation>1 项密封的信息仍未解锁：%1</translation>
    </message>
    <message>
        <source>%1 sealed items left locked: %2</source>
        <translation>%1 项密封的信息仍未解锁：%2</translation>
    </message>
    <message>
        <source>not enough memory to try every item</source>
        <translation>内存不足，未能尝试所有信息</translation>
    </message>
    <message>
        <source>; </source>
        <extracomment>Joins the parts of Decode&apos;s outcome in the status bar.</extracomment>
        <translation>；</translation>
    </message>
    <message>
        <source>Decode cancelled</source>
        <translation>已取消解码</translation>
    </message>
    <message>
        <source>Item deleted</source>
        <translation>已删除信息</translation>
    </message>
    <message>
        <source>Saving %1...</source>
        <translation>正在保存 %1……</translation>
    </message>
    <message>
        <source>Opening %1...</source>
        <translation>正在打开 %1……</translation>
    </message>
    <message>
        <source>Reading %1...</source>
        <translation>正在读取 %1……</translation>
    </message>
    <message>
        <source>Adding %1...</source>
        <translation>正在添加 %1……</translation>
    </message>
    <message>
        <source>Open a picture (%1)</source>
        <translation>打开图片（%1）</translation>
    </message>
    <message>
        <source>Decode the items of a password; Encode saves the changes (%1)</source>
        <translation>解码某个密码下的信息；编码保存更改（%1）</translation>
    </message>
    <message>
        <source>Add a message or a file</source>
        <translation>添加消息或文件</translation>
    </message>
    <message>
        <source>Show the help (%1)</source>
        <translation>显示帮助（%1）</translation>
    </message>
    <message>
        <source>Save As...</source>
        <translation>另存为……</translation>
    </message>
    <message>
        <source>Read Back</source>
        <translation>读出</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Check</source>
        <translation>检查</translation>
    </message>
    <message>
        <source>The picture could not be checked: not enough memory.</source>
        <translation>无法检查此图片：内存不足。</translation>
    </message>
    <message>
        <source>hide stealth items in a picture without classic or sealed items</source>
        <translation>请在不含普通或密封信息的图片中隐藏隐匿信息</translation>
    </message>
    <message>
        <source>Beside unlocked stealth items only more stealth items can be added.</source>
        <translation>已解锁隐匿信息时，只能再添加隐匿信息。</translation>
    </message>
    <message>
        <source>New stealth items join the unlocked ones only under their password.</source>
        <translation>新的隐匿信息只能使用已解锁隐匿信息的密码加入。</translation>
    </message>
    <message>
        <source>The picture is too flat to carry stealth items.</source>
        <translation>此图片过于平坦，无法承载隐匿信息。</translation>
    </message>
    <message>
        <source>the stealth items for this password are damaged</source>
        <translation>此密码下的隐匿信息已损坏</translation>
    </message>
    <message>
        <source>File (stealth)</source>
        <translation>文件（隐匿）</translation>
    </message>
    <message>
        <source>Message (stealth)</source>
        <translation>消息（隐匿）</translation>
    </message>
    <message>
        <source>Classic and sealed items need exact pixels, which a JPEG does not keep: save the picture as PNG or BMP.</source>
        <translation>普通和密封信息需要精确的像素，而 JPEG 无法保持：请将图片保存为 PNG 或 BMP。</translation>
    </message>
    <message>
        <source>stealth items in a JPEG picture are kept only when it is saved as JPEG</source>
        <translation>JPEG 图片中的隐匿信息只有在保存为 JPEG 时才会保留</translation>
    </message>
    <message>
        <source>stealth items in a transparent picture are kept only when it is saved as PNG</source>
        <translation>透明图片中的隐匿信息只有在保存为 PNG 时才会保留</translation>
    </message>
    <message>
        <source>JPEG Picture (*.jpg *.jpeg)</source>
        <translation>JPEG 图片 (*.jpg *.jpeg)</translation>
    </message>
    <message>
        <source>The item was not deleted: not enough memory.</source>
        <translation>信息未被删除：内存不足。</translation>
    </message>
    <message>
        <source>The item was not deleted: the other stealth items could not be hidden again in this picture.</source>
        <translation>信息未被删除：其余的隐匿信息无法重新隐藏到这张图片中。</translation>
    </message>
    <message>
        <source>The item was not deleted: the system gives no random numbers to wipe its place.</source>
        <translation>信息未被删除：系统无法提供用于擦除其位置的随机数。</translation>
    </message>
    <message>
        <source>The item was not deleted.</source>
        <translation>信息未被删除。</translation>
    </message>
    <message>
        <source>Deleting %1...</source>
        <translation>正在删除 %1……</translation>
    </message>
    <message>
        <source>This progressive JPEG&apos;s scans cannot be written back as they are: stealth items hidden in it would be lost on saving.</source>
        <translation>此渐进式 JPEG 的扫描无法按原样写回：隐藏在其中的隐匿信息会在保存时丢失。</translation>
    </message>
    <message>
        <source>the saved picture was read back and its stealth items did not open as they are: the file was not replaced</source>
        <translation>已保存的图片经读回检查，其中的隐匿信息无法原样打开：文件未被替换</translation>
    </message>
    <message>
        <source>This photo records where it was taken (GPS).

Do you want to remove the location? An observer may notice that it was removed.</source>
        <translation>这张照片记录了拍摄地点（GPS）。

要删除位置信息吗？观察者可能会注意到它被删除了。</translation>
    </message>
    <message>
        <source>A palette picture cannot carry stealth items: its colour numbers cannot take +1 or -1 changes.</source>
        <translation>调色板图片无法承载隐匿信息：其颜色编号不能作 +1 或 -1 的改变。</translation>
    </message>
    <message>
        <source>stealth items in a 16-bit picture are kept only when it is saved as PNG</source>
        <translation>16 位图片中的隐匿信息只有在保存为 PNG 时才会保留</translation>
    </message>
</context>
<context>
    <name>quillmere::CCheckChart</name>
    <message>
        <source>Blue</source>
        <translation>蓝</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>绿</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>红</translation>
    </message>
    <message>
        <source>Whole picture</source>
        <translation>整幅图片</translation>
    </message>
    <message>
        <source>RS, lowest plane</source>
        <translation>RS 分析，最低位平面</translation>
    </message>
    <message>
        <source>RS, second plane</source>
        <translation>RS 分析，次低位平面</translation>
    </message>
    <message>
        <source>sample pairs, lowest plane</source>
        <translation>样本对分析，最低位平面</translation>
    </message>
    <message>
        <source>sample pairs, second plane</source>
        <translation>样本对分析，次低位平面</translation>
    </message>
    <message>
        <source>chi-square, pairs of values</source>
        <translation>卡方检验，值对</translation>
    </message>
    <message>
        <source>chi-square, groups of four</source>
        <translation>卡方检验，四值组</translation>
    </message>
    <message>
        <source>HCF centre of mass</source>
        <translation>HCF 质心</translation>
    </message>
    <message>
        <source>HCF centre of mass, calibrated</source>
        <translation>HCF 质心，校准后</translation>
    </message>
    <message>
        <source>Estimates per channel and test</source>
        <translation>各通道与各检验的估计值</translation>
    </message>
</context>
<context>
    <name>quillmere::CCheckDlg</name>
    <message>
        <source>Check</source>
        <translation>检查</translation>
    </message>
    <message>
        <source>Checking the picture</source>
        <translation>正在检查图片</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>Lowest bit plane</source>
        <translation>最低位平面</translation>
    </message>
    <message>
        <source>Second bit plane</source>
        <translation>次低位平面</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Checking…</source>
        <translation>正在检查…</translation>
    </message>
    <message>
        <source>The picture could not be checked: not enough memory.</source>
        <translation>无法检查此图片：内存不足。</translation>
    </message>
    <message>
        <source>Quillmere carrier: yes, the digest matches; items: %1, sealed: %2, bytes used: %3.</source>
        <translation>Quillmere 载体：是，摘要匹配；信息：%1 条，其中密封 %2 条，占用 %3 字节。</translation>
    </message>
    <message>
        <source>Share of the picture holding hidden data, by the blind tests alone: %1 %.</source>
        <translation>仅凭盲检验估计，图片中藏有数据的比例：%1 %。</translation>
    </message>
    <message>
        <source>Blind tests not run: the picture has fewer than %1 pixels.</source>
        <translation>未运行盲检验：图片少于 %1 个像素。</translation>
    </message>
    <message>
        <source>%1 (blue, green, red, whole picture): %2, %3, %4, %5</source>
        <translation>%1（蓝、绿、红、整幅图片）：%2、%3、%4、%5</translation>
    </message>
    <message>
        <source>Quillmere items found (certain)</source>
        <translation>发现 Quillmere 信息（确定）</translation>
    </message>
    <message>
        <source>The picture&apos;s digest matches and its directory lists items: anyone with Quillmere can see that they are there, though not what they hold.</source>
        <translation>图片的摘要匹配，且其目录列有信息：任何拥有 Quillmere 的人都能看出这些信息存在，但看不到其内容。</translation>
    </message>
    <message>
        <source>The low bits of the picture&apos;s colour bytes read as written from the start on; the tests cannot tell who wrote them or what they hold.</source>
        <translation>图片颜色字节的低位从开头起看似被写入过；这些检验无法判断是谁写入的，也无法得知其内容。</translation>
    </message>
    <message>
        <source>The blind tests need a picture of at least %1 pixels; this one has fewer.</source>
        <translation>盲检验需要至少 %1 个像素的图片；此图片的像素更少。</translation>
    </message>
    <message>
        <source>The picture&apos;s digest matches: Quillmere saved it, with no items. Beyond that, nothing found does not promise that nothing is hidden: a little data, or data hidden by adaptive methods such as stealth embedding, can pass these tests unseen.</source>
        <translation>图片的摘要匹配：它由 Quillmere 保存，不含任何信息。除此之外，未发现迹象并不保证没有隐藏任何内容：少量数据，或以自适应方法（例如隐匿嵌入）隐藏的数据，可能通过这些检验而不被发现。</translation>
    </message>
    <message>
        <source>This does not promise that nothing is hidden: a little data, or data hidden by adaptive methods such as stealth embedding, can pass these tests unseen.</source>
        <translation>这并不保证没有隐藏任何内容：少量数据，或以自适应方法（例如隐匿嵌入）隐藏的数据，可能通过这些检验而不被发现。</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <extracomment>Joins two sentences: what the format shows, what the blind tests estimate.</extracomment>
        <translation>%1%2</translation>
    </message>
    <message>
        <source>The blind tests ran on the JPEG&apos;s decoded pixels, which tell nothing about stealth items in its coefficients.</source>
        <translation>盲检验是在 JPEG 解码后的像素上进行的，这些像素无法反映其系数中的隐匿信息。</translation>
    </message>
    <message>
        <source>Quillmere carrier: does not apply to a JPEG; items in pixels need a lossless picture.</source>
        <translation>Quillmere 载体：不适用于 JPEG；像素中的信息需要无损图片。</translation>
    </message>
    <message>
        <source>Quillmere carrier: no classic or sealed Quillmere items found (the picture carries no Quillmere digest).</source>
        <translation>Quillmere 载体：未发现普通或密封的 Quillmere 信息（图片中没有 Quillmere 摘要）。</translation>
    </message>
    <message>
        <source>Each bar runs from 0 to 1: for RS and sample pairs the estimated share of colour bytes whose low bits were written, for chi-square the probability that the values were written at random. Short bars are what a natural picture shows; the longer a bar, the more the picture looks written.</source>
        <translation>每个条形从 0 到 1：对 RS 和样本对检验，表示估计低位被写入过的颜色字节所占比例；对卡方检验，表示这些数值是随机写入的概率。自然图片的条形较短；条形越长，图片越像被写入过数据。</translation>
    </message>
    <message>
        <source>HCF centre of mass: a frequency from 1 to 128 that falls when noise is added to the colour bytes; calibrated: its ratio to that of the picture halved, which falls as well. Natural pictures differ widely (a ratio of about 0.7 to 1.7), so these figures compare a picture with its own kind, not with a fixed limit.</source>
        <translation>HCF 质心：一个 1 到 128 之间的频率，颜色字节加入噪声时会下降；校准值：它与缩小一半的图片的质心之比，同样会下降。自然图片之间差别很大（比值约为 0.7 到 1.7），因此这些数值只能与同类图片比较，而不能与固定界限比较。</translation>
    </message>
    <message>
        <source>Hidden data likely (about %1 % of the picture)</source>
        <translation>可能藏有数据（约占图片的 %1 %）</translation>
    </message>
    <message>
        <source>Too small to judge</source>
        <translation>图片太小，无法判断</translation>
    </message>
    <message>
        <source>Nothing found by these tests</source>
        <translation>这些检验未发现任何迹象</translation>
    </message>
</context>
<context>
    <name>quillmere::CGfxOutBarCtrl</name>
    <message>
        <source>Navigation bar</source>
        <translation>导航栏</translation>
    </message>
</context>
<context>
    <name>quillmere::CHelpWindow</name>
    <message>
        <source>Quillmere Help</source>
        <translation>Quillmere 帮助</translation>
    </message>
    <message>
        <source>quillmere-help.html</source>
        <extracomment>The help page&apos;s file name; a translation names its own page, which is shipped beside it.</extracomment>
        <translation>quillmere-help_zh_CN.html</translation>
    </message>
</context>
<context>
    <name>quillmere::CPasswordDlg</name>
    <message>
        <source>Input Password</source>
        <translation>输入密码</translation>
    </message>
    <message>
        <source>Please input the password used to decode:</source>
        <translation>请输入用于解码的密码：</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Please enter no more than %1 characters.</source>
        <translation>请输入不超过 %1 个字符。</translation>
    </message>
</context>
<context>
    <name>quillmere::CShowMessageDlg</name>
    <message>
        <source>Show Message</source>
        <translation>显示消息</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Subject:</source>
        <translation>主题：</translation>
    </message>
    <message>
        <source>Content:</source>
        <translation>内容：</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Save as text...</source>
        <translation>另存为文本……</translation>
    </message>
    <message>
        <source>message</source>
        <translation>消息</translation>
    </message>
    <message>
        <source>Save as text</source>
        <translation>另存为文本</translation>
    </message>
    <message>
        <source>Text File (*.txt)</source>
        <translation>文本文件 (*.txt)</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Error Saving File!</source>
        <translation>保存文件出错！</translation>
    </message>
</context>
<context>
    <name>quillmere::CUnlockProgress</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Decode</source>
        <translation>解码</translation>
    </message>
    <message>
        <source>Unlocking items...</source>
        <translation>正在解锁信息……</translation>
    </message>
</context>
<context>
    <name>quillmere::OpenError</name>
    <message>
        <source>the file cannot be opened</source>
        <translation>无法打开该文件</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>the file cannot be read</source>
        <translation>无法读取该文件</translation>
    </message>
    <message>
        <source>not a BMP or PNG picture</source>
        <translation>不是 BMP 或 PNG 图片</translation>
    </message>
    <message>
        <source>file is truncated</source>
        <translation>文件不完整</translation>
    </message>
    <message>
        <source>BMP header is invalid</source>
        <translation>BMP 文件头无效</translation>
    </message>
    <message>
        <source>this kind of BMP header is not supported</source>
        <translation>不支持这种 BMP 文件头</translation>
    </message>
    <message>
        <source>picture smaller than 16 x 16 pixels</source>
        <translation>图片小于 16 x 16 像素</translation>
    </message>
    <message>
        <source>top-down BMP is not supported</source>
        <translation>不支持自上而下存储的 BMP</translation>
    </message>
    <message>
        <source>RLE-compressed BMP is not supported</source>
        <translation>不支持 RLE 压缩的 BMP</translation>
    </message>
    <message>
        <source>this BMP compression is not supported</source>
        <translation>不支持这种 BMP 压缩方式</translation>
    </message>
    <message>
        <source>only 16-bit 5-5-5 bit fields are supported</source>
        <translation>只支持 16 位 5-5-5 位域</translation>
    </message>
    <message>
        <source>colours-used must be 0 for a true-colour BMP</source>
        <translation>真彩色 BMP 的已用颜色数必须为 0</translation>
    </message>
    <message>
        <source>this number of bits per pixel is not supported</source>
        <translation>不支持这种每像素位数</translation>
    </message>
    <message>
        <source>picture is too large (at most 268435456 pixels, e.g. 16384 x 16384)</source>
        <translation>图片太大（最多 268435456 像素，例如 16384 x 16384）</translation>
    </message>
    <message>
        <source>not enough memory</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <source>another program is writing this file; try again later</source>
        <translation>另一个程序正在写入该文件，请稍后再试</translation>
    </message>
    <message>
        <source>not a PNG file</source>
        <translation>不是 PNG 文件</translation>
    </message>
    <message>
        <source>PNG header is invalid</source>
        <translation>PNG 文件头无效</translation>
    </message>
    <message>
        <source>PNG file is damaged</source>
        <translation>PNG 文件已损坏</translation>
    </message>
    <message>
        <source>PNG checksum mismatch: the file is damaged</source>
        <translation>PNG 校验和不匹配：文件已损坏</translation>
    </message>
    <message>
        <source>PNG metadata is too large</source>
        <translation>PNG 元数据太大</translation>
    </message>
    <message>
        <source>JPEG file is damaged: its coded data cannot be read whole</source>
        <translation>JPEG 文件已损坏：无法完整读取其编码数据</translation>
    </message>
    <message>
        <source>only 8-bit JPEG pictures are supported (not 12 or 16 bits)</source>
        <translation>只支持 8 位 JPEG 图片（不支持 12 或 16 位）</translation>
    </message>
    <message>
        <source>only greyscale and YCbCr JPEG pictures are supported (not CMYK, YCCK or RGB)</source>
        <translation>只支持灰度和 YCbCr JPEG 图片（不支持 CMYK、YCCK 或 RGB）</translation>
    </message>
    <message>
        <source>arithmetic-coded and lossless JPEG pictures are not supported</source>
        <translation>不支持算术编码和无损 JPEG 图片</translation>
    </message>
    <message>
        <source>this JPEG colour sampling is not supported</source>
        <translation>不支持这种 JPEG 颜色采样</translation>
    </message>
    <message>
        <source>JPEG picture has too many progressive scans (at most 500)</source>
        <translation>JPEG 图片的渐进扫描太多（最多 500 次）</translation>
    </message>
    <message>
        <source>JPEG metadata is too large</source>
        <translation>JPEG 元数据太大</translation>
    </message>
    <message>
        <source>JPEG picture&apos;s progressive scans go over it more than 32 times: reading it would take too long</source>
        <translation>JPEG 图片的渐进扫描遍历全图超过 32 次：读取它耗时过长</translation>
    </message>
    <message>
        <source>writing the file failed</source>
        <translation>写入文件失败</translation>
    </message>
</context>
<context>
    <name>quillmere::PasswordHint</name>
    <message>
        <source>at most %1 characters; tick Seal with strong protection for longer</source>
        <translation>最多 %1 个字符；要使用更长的密码，请勾选“使用强保护密封”</translation>
    </message>
    <message>
        <source>at least %1 characters; a long passphrase is best</source>
        <translation>至少 %1 个字符；最好使用长的口令短语</translation>
    </message>
    <message>
        <source>lower case letters</source>
        <translation>小写字母</translation>
    </message>
    <message>
        <source>capital letters</source>
        <translation>大写字母</translation>
    </message>
    <message>
        <source>digits</source>
        <translation>数字</translation>
    </message>
    <message>
        <source>other characters</source>
        <translation>其他字符</translation>
    </message>
    <message>
        <source>, </source>
        <extracomment>Separates the kinds of character a password uses.</extracomment>
        <translation>、</translation>
    </message>
    <message>
        <source>%1 characters, at least %2 needed; uses %3</source>
        <translation>%1 个字符，至少需要 %2 个；使用了%3</translation>
    </message>
    <message>
        <source>%1 characters; uses %2</source>
        <translation>%1 个字符；使用了%2</translation>
    </message>
</context>
<context>
    <name>quillmere::Prompt</name>
    <message>
        <source>All Files (*.*)</source>
        <translation>所有文件 (*.*)</translation>
    </message>
</context>
</TS>
