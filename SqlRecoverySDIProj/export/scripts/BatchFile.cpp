#include "export/scripts/BatchFile.h"

#include "common/OutputSet.h"
#include "common/PathText.h"
#include "export/scripts/AnsiText.h"

// %~dp0 ends in "\": in "%~dp0" the usual Windows argument parser reads
// \" as an escaped quote and swallows the options after it, so the folder is
// passed as "%~dp0." (the same folder, not ending in a backslash).
const std::u16string BatchFile::kWindowsCreation = u"sqlcmd -E -S %1 -v DBNAME=%2 -v DIR=\"%~dp0.\" -i ";
const std::u16string BatchFile::kSqlCreation = u"sqlcmd -U %1 -P %2 -S %3 -v DBNAME=%4 -v DIR=\"%~dp0.\" -i ";
const std::u16string BatchFile::kWindowsDatabase = u"sqlcmd -E -S %1 -d %2 -i ";
const std::u16string BatchFile::kSqlDatabase = u"sqlcmd -U %1 -P %2 -S %3 -d %4 -i ";

const std::u16string BatchFile::kHead =
    u"@echo off\r\nset op1=false\r\nset op2=false\r\n"
    u"if not \"%0\"==\"\" (if not \"%1\"==\"\" (if not \"%2\"==\"\" set op1=true))\r\n"
    u"if not \"%3\"==\"\" (if not \"%4\"==\"\" set op2=true)\r\n"
    u"if \"%op1%\"==\"true\" (if \"%op2%\"==\"true\" goto label2)\r\n"
    u"if \"%op1%\"==\"true\" (if \"%op2%\"==\"false\" goto label1)\r\n"
    u"goto label3 \r\n:label1";

const std::u16string BatchFile::kLabel3Block =
    u"\r\n:label3"
    u"\r\necho."
    u"\r\necho Syntax:"
    u"\r\necho\t^[^<user name^> ^<password^>^] ^<server name^> ^<database name^>"
    u"\r\necho."
    u"\r\necho  Options:"
    u"\r\necho."
    u"\r\necho    user name password : user name and password for SQL Server^(for SQL Server Aut"
    u"                        hentication^)"
    u"\r\necho."
    u"\r\necho    server name        : instance of SQL Server to which to connect"
    u"\r\necho."
    u"\r\necho    database name      : name of database to which data will be exported"
    u"\r\necho."
    u"\r\n:end";

BatchFile::BatchFile(const std::u16string& path, std::int32_t codePage) : path_(path), codePage_(codePage) {}

void BatchFile::write(const std::u16string& text) { bytes_ += ansiBytes(text, codePage_); }

std::u16string BatchFile::line(const std::u16string& prefix, const std::u16string& relativePath) {
  // cmd expands %...% even inside quotes: a "%" of a table's folder name is
  // written "%%" so that it stays part of the path.
  std::u16string path;
  for (char16_t c : relativePath) {
    path += c;
    if (c == u'%') path += u'%';
  }
  return u"\r\n" + prefix + u"\"" + path + u"\"";
}

void BatchFile::writeHead() { write(kHead); }

void BatchFile::addCreationScript(const std::u16string& relativePath) {
  write(line(kWindowsCreation, relativePath));
  label2_ += line(kSqlCreation, relativePath);
}

void BatchFile::addDatabaseScript(const std::u16string& relativePath) {
  write(line(kWindowsDatabase, relativePath));
  label2_ += line(kSqlDatabase, relativePath);
}

bool BatchFile::finish(OutputSet* output) {
  write(u"\r\ngoto end");
  label2_ += u"\r\ngoto end";
  write(label2_);
  write(kLabel3Block);
  if (output != nullptr) return output->create(pathOf(path_), bytes_);
  OutputFile out;
  return out.open(pathOf(path_)) && out.write(bytes_) && out.commit();
}
