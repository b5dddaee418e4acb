# A resource and a variable.
variable "region" {
  default = "eu"
}

resource "aws_s3_bucket" "logs" {
  bucket = "logs"
}
