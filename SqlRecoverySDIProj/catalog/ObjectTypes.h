#pragma once
// The two-character type codes of the objects table (sysschobjs.type,
// sysobjects.xtype), padded with a blank as they are stored.

#include <string>

namespace objtype {

inline const std::u16string kUserTable = u"U ";
inline const std::u16string kSystemTable = u"S ";
inline const std::u16string kView = u"V ";
inline const std::u16string kProcedure = u"P ";
inline const std::u16string kExtendedProcedure = u"X ";
inline const std::u16string kTrigger = u"TR";
inline const std::u16string kScalarFunction = u"FN";
inline const std::u16string kInlineFunction = u"IF";
inline const std::u16string kTableFunction = u"TF";
inline const std::u16string kDefault = u"D ";
inline const std::u16string kRule = u"R ";
inline const std::u16string kCheck = u"C ";
inline const std::u16string kPrimaryKey = u"PK";
inline const std::u16string kUniqueConstraint = u"UQ";
inline const std::u16string kForeignKey = u"F ";
inline const std::u16string kTableType = u"TT";

}  // namespace objtype
